#include "platform/exclusive_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system_name.h"

namespace prolog {

bool free_own_name(const std::string& path) {
  const SystemName name(path);
  if (!name.valid()) return false;
  struct stat status;
  if (::lstat(name.c_str(), &status) != 0) return errno == ENOENT;
  if (!S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) return false;
  // Removing only drops the entry: whatever was swapped in between the
  // lstat and here loses its name and nothing else, and create_exclusive
  // still refuses anything that takes the name afterwards.
  return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}

FileDescriptor create_exclusive(const std::string& path, mode_t mode) {
  const SystemName name(path);
  if (!name.valid()) return FileDescriptor();
  return FileDescriptor(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
}

}  // namespace prolog
