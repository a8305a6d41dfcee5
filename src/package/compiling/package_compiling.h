// Compiling a program into a compiled package.

#ifndef PROLOG_SRC_PACKAGE_COMPILING_PACKAGE_COMPILING_H
#define PROLOG_SRC_PACKAGE_COMPILING_PACKAGE_COMPILING_H

#include <string>

namespace prolog {

// CInterpreter::qcompile: compiles stem(file) + ".p" and packs its compiled
// file into stem(file) + ".p.biq".
bool compile_package(const std::string& module, const std::string& file);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILING_PACKAGE_COMPILING_H
