/*
 * Checks the length first, then asks stat whether the path exists; stat follows links, so a
 * dangling link counts as missing.
 */
#include "platform/long_path.h"

#include <sys/stat.h>

#include "platform/system_name.h"

namespace prolog {

bool long_path_name(const std::string& path, std::string& long_path) {
  if (path.empty() || path.size() > kLongPathLimit) return false;
  const SystemName name(path);
  struct stat status;
  if (!name.valid() || ::stat(name.c_str(), &status) != 0) return false;
  long_path = path;
  return true;
}

}  // namespace prolog
