// Placing a compiled non-module program in the module it is loaded into.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_COMPILED_MODULE_H
#define PROLOG_SRC_PACKAGE_COMPILED_COMPILED_MODULE_H

#include <string>

namespace prolog {

// Whether a compiled form must match the checksum its header states:
// contents that come out of a package were checked by the package's own
// checksum already; a compiled file read as it is must state one.
enum class Checksum { required, checked_already };

// Compiled contents (qcompile's form, see environment.pl) name the module
// of every predicate their clauses call. Those of a non-module program are
// compiled in the module prolog_embed_package_module, whose name the
// engine's compiled form holds once, as one atom record; this puts `module`
// in its place, so that the program's calls go to the module it is loaded
// into; the header then says non_module(placed), so that the environment
// knows it, and gives the new length (and no checksum: the placed contents
// go to a scratch file of the library's own). Contents of a module file,
// and contents in the text form of earlier versions, are left as they are.
//
// False, with `contents` unchanged, when `module` cannot be written in the
// record (it is empty, or has characters beyond Latin-1), the compiled
// form is not as long as the header says, or (where `checksum` requires
// it) the header states no checksum or another one than the form's; a
// program that calls nothing has no record, and is left as it is.
bool place_in_module(std::string& contents, const std::string& module, Checksum checksum);

// Whether `contents` are a compiled non-module program that
// place_in_module has not placed yet.
bool is_placeable(const std::string& contents);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_COMPILED_MODULE_H
