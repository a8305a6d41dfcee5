// Loading compiled packages and compiled files.

#ifndef PROLOG_SRC_PACKAGE_LOADING_PACKAGE_LOADING_H
#define PROLOG_SRC_PACKAGE_LOADING_PACKAGE_LOADING_H

#include <string>

namespace prolog {

// The package path of CInterpreter::consult: loads the package
// stem(file) + ".biq" into `module`; the engine reads the program from memory.
bool consult_package(const std::string& module, const std::string& file);

// The compiled-file path of CInterpreter::consult: loads the compiled file
// `file` (a name ending in ".iq") into `module`. A compiled non-module
// program is placed in `module` first (see compiled_program.h).
bool consult_compiled_file(const std::string& module, const std::string& file);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_LOADING_PACKAGE_LOADING_H
