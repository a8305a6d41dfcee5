// The names of the predicates the library calls.

#ifndef PROLOG_SRC_BRIDGE_CALLS_PREDICATE_NAMES_H
#define PROLOG_SRC_BRIDGE_CALLS_PREDICATE_NAMES_H

#include <string>

namespace prolog {

extern const std::string kConsultPredicate;       // "consult"
extern const std::string kAssertzPredicate;       // "assertz"
extern const std::string kRetractallPredicate;    // "retractall"
extern const std::string kQcompilePredicate;      // "qcompile"
extern const std::string kQsaveProgramPredicate;  // "qsave_program"
extern const std::string kLoadPackagePredicate;   // "prolog_embed_load_package"

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_PREDICATE_NAMES_H
