#include "platform/system_name.h"

#include <algorithm>

namespace prolog {

SystemName::SystemName(const std::string& path)
    : name_(path), valid_(path.find('\0') == std::string::npos) {
  std::replace(name_.begin(), name_.end(), '\\', '/');
}

}  // namespace prolog
