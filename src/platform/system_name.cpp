/*
 * Copies the path, checks the original for a NUL byte, and turns `a\b` into `a/b` under
 * kWindowsPathForms.
 */
#include "platform/system_name.h"

#include <algorithm>

#include "platform/path_conventions.h"

namespace prolog {

SystemName::SystemName(const std::string& path)
    : name_(path), valid_(path.find('\0') == std::string::npos) {
  if (kWindowsPathForms) std::replace(name_.begin(), name_.end(), '\\', '/');
}

}  // namespace prolog
