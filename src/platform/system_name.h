// The form in which a library path reaches the system's file calls.

#ifndef PROLOG_SRC_PLATFORM_SYSTEM_NAME_H
#define PROLOG_SRC_PLATFORM_SYSTEM_NAME_H

#include <string>

namespace prolog {

// The library treats a backslash as a separator wherever a path comes
// from, and hands paths around in native form (backslashes) as well as in
// generic form ("/"). Every file call of this layer takes such a path and
// calls the system with this name: each backslash turned back into "/", so
// that a file opened through its native form is the one the host named.
//
// A path with a NUL byte in it names no file (the system would see only the
// text before the NUL): such a name is not valid, and the calls that get
// one fail without touching anything.
class SystemName {
 public:
  explicit SystemName(const std::string& path);

  bool valid() const { return valid_; }
  const char* c_str() const { return name_.c_str(); }
  const std::string& str() const { return name_; }

 private:
  std::string name_;
  bool valid_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_SYSTEM_NAME_H
