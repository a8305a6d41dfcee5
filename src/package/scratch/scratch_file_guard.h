// The owner of a scratch file, which removes it at the end of its scope.

#ifndef PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_GUARD_H
#define PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_GUARD_H

#include <string>

namespace prolog {

// Removes the file `name` when it goes, also when the program consulted
// from it made it read-only; nothing when `name` is empty. Failures are
// ignored, and a file that is gone already is no error. Make one only for
// a file this process created itself.
class CScratchFileGuard {
 public:
  explicit CScratchFileGuard(const std::string& name) : name_(name) {}
  ~CScratchFileGuard();

  CScratchFileGuard(const CScratchFileGuard&) = delete;
  CScratchFileGuard& operator=(const CScratchFileGuard&) = delete;

 private:
  const std::string name_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_GUARD_H
