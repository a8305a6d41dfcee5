/*
 * Wraps access, chmod and unlink for single paths. Each function converts its path to a SystemName
 * first and gives up when that is not valid.
 */
#include "platform/file_attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_name.h"

namespace prolog {

bool can_read_and_write(const std::string& path) {
  const SystemName name(path);
  return name.valid() && ::access(name.c_str(), R_OK | W_OK) == 0;
}

void clear_read_only(const std::string& path) {
  const SystemName name(path);
  struct stat status;
  if (!name.valid() || ::lstat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  // The mask drops the file type bits: mode 0100444 is set to 0644.
  if ((status.st_mode & S_IWUSR) == 0) ::chmod(name.c_str(), (status.st_mode & 07777) | S_IWUSR);
}

bool remove_file(const std::string& path) {
  const SystemName name(path);
  return name.valid() && ::unlink(name.c_str()) == 0;
}

}  // namespace prolog
