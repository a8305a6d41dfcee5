/*
 * Defines the shared predicate names; the header's extern declarations give these const strings
 * the external linkage other sources need.
 */
#include "bridge/calls/predicate_names.h"

namespace prolog {

const std::string kConsultPredicate = "consult";
const std::string kAssertzPredicate = "assertz";
const std::string kRetractallPredicate = "retractall";
const std::string kQcompilePredicate = "qcompile";
const std::string kQsaveProgramPredicate = "qsave_program";
const std::string kLoadPackagePredicate = "prolog_embed_load_package";

}  // namespace prolog
