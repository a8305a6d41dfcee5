// The name of the scratch file that a package is unpacked to.

#ifndef PROLOG_SRC_PACKAGE_SCRATCH_FILE_NAME_H
#define PROLOG_SRC_PACKAGE_SCRATCH_FILE_NAME_H

#include <string>

namespace prolog {

// The scratch file for loading the package of `file` into `module`: the
// scratch directory, "/", the last element of the stem of `file` (as
// unquoted_long_path gives it), the module name and ".iq"; for the file
// /progs/rules.p.biq and the module plan, <scratch>/rules.pplan.iq. The
// name stays the same from call to call, so that loading a package again
// into the same module replaces what the earlier load defined.
//
// Empty when the module name holds a separator, which would place the file
// in a subdirectory of the scratch directory rather than in it.
std::string scratch_file_name(const std::string& file, const std::string& module);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRATCH_FILE_NAME_H
