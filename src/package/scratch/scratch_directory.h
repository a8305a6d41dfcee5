// Finding the directory that loading a package writes its scratch file to.

#ifndef PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_DIRECTORY_H
#define PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_DIRECTORY_H

#include <string>

namespace prolog {

// The first candidate directory that this process may both read and write,
// with every backslash turned into "/"; the empty text when none may be.
// The candidates are tried in order, a reference %NAME% in one replaced by
// the value of that environment variable (nothing when it is unset):
//   POSIX:   %TMPDIR%, %TMP%, %TEMP%, /tmp, /var/tmp, %HOME%
//   Windows: %TMP%, %TEMP%, c:\tmp, c:\temp, %HOMEPATH%, c:\ .
// The result is neither made absolute nor given or stripped of a trailing
// separator. Nothing is cached: every call searches afresh.
std::string scratch_directory();

// When the environment variable `name` is set: true, with its value less
// leading and trailing whitespace in `value` (blanks only give the empty
// text). When it is not set: false, and `value` is left as it was.
bool environment_value(const std::string& name, std::string& value);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_DIRECTORY_H
