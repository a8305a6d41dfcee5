// The fixed texts of the library: the predicates it calls and the file
// extensions it knows.

#ifndef PROLOG_SRC_BRIDGE_FIXED_TEXTS_H
#define PROLOG_SRC_BRIDGE_FIXED_TEXTS_H

#include <string>

namespace prolog {

extern const std::string kConsultPredicate;      // "consult"
extern const std::string kAssertzPredicate;      // "assertz"
extern const std::string kRetractallPredicate;   // "retractall"
extern const std::string kQcompilePredicate;     // "qcompile"
extern const std::string kQsaveProgramPredicate;  // "qsave_program"
extern const std::string kLoadPackagePredicate;   // "prolog_embed_load_package"

extern const std::string kCompiledExtension;  // ".iq", compiled files and scratch files
extern const std::string kPackageExtension;   // ".biq", compiled packages
extern const std::string kSourceExtension;    // ".p", sources that qcompile compiles

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_FIXED_TEXTS_H
