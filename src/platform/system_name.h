// The form in which a library path reaches the system's file calls.

#ifndef PROLOG_SRC_PLATFORM_SYSTEM_NAME_H
#define PROLOG_SRC_PLATFORM_SYSTEM_NAME_H

#include <string>

namespace prolog {

// Every file call of this layer takes a path as the library hands it
// around and calls the system with this name. Where a backslash separates
// path elements (kWindowsPathForms), paths travel in native form
// (backslashes) as well as in generic form ("/"), and each backslash is
// turned back into "/", so that a file opened through its native form is
// the one the host named. On POSIX the name is the path itself: a
// backslash is a character of the file's name.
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
