// The file extensions of sources, compiled files and packages.

#ifndef PROLOG_SRC_PACKAGE_NAMES_PACKAGE_EXTENSIONS_H
#define PROLOG_SRC_PACKAGE_NAMES_PACKAGE_EXTENSIONS_H

#include <string>

namespace prolog {

extern const std::string kCompiledExtension;  // ".iq", compiled files and scratch files
extern const std::string kPackageExtension;   // ".biq", compiled packages
extern const std::string kSourceExtension;    // ".p", sources that qcompile compiles

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_NAMES_PACKAGE_EXTENSIONS_H
