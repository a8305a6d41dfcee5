// The names of the scratch files that packages are unpacked to.

#ifndef PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_NAME_H
#define PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_NAME_H

#include <string>

namespace prolog {

// A name for a new scratch file in `directory`: "/", "prolog-embed-", this
// process's id, "-", a number that no earlier call of this process has
// given, and ".iq". No two loads of one process are given the same name,
// and loads of different processes differ in the process id, so that loads
// running at the same time never share a file. A leftover of an earlier
// process with the same id can still hold the name: creating the file
// exclusively then fails, and the caller asks again.
std::string scratch_file_name(const std::string& directory);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRATCH_SCRATCH_FILE_NAME_H
