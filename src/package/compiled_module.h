// Placing a compiled non-module program in the module it is loaded into.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_MODULE_H
#define PROLOG_SRC_PACKAGE_COMPILED_MODULE_H

#include <string>

namespace prolog {

// Compiled contents (qcompile's form, see environment.pl) name the module
// of every predicate their clauses call. Those of a non-module program are
// compiled in the module prolog_embed_package_module, whose name the
// engine's compiled form holds once, as one atom record; this puts `module`
// in its place, so that the program's calls go to the module it is loaded
// into; the header then says non_module(placed), so that the environment
// knows it, and gives the new length. Contents of a module file, and contents in the text form of
// earlier versions, are left as they are.
//
// False, with `contents` unchanged, when `module` cannot be written in the
// record (it is empty, or has characters beyond Latin-1) or the compiled
// form is not as long as the header says; a program that calls nothing
// has no record, and is left as it is.
bool place_in_module(std::string& contents, const std::string& module);

// Whether `contents` are a compiled non-module program that
// place_in_module has not placed yet.
bool is_placeable(const std::string& contents);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_MODULE_H
