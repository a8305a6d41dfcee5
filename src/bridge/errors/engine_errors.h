// Raising the SWI-Prolog interface's exceptions for what the engine reports,
// without the interface's paths that abort the process.
//
// SWI-cpp.h's PlException() and PlResourceError() call PL_fatal_error when
// the engine has no exception pending; these helpers never take that path.

#ifndef PROLOG_SRC_BRIDGE_ERRORS_ENGINE_ERRORS_H
#define PROLOG_SRC_BRIDGE_ERRORS_ENGINE_ERRORS_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// Throws PlResourceError for the engine's pending exception, which is then
// cleared from the engine; when none is pending, for the term
// error(resource_error(what), _). Throws std::bad_alloc when the engine
// cannot even make that term.
[[noreturn]] void raise_resource_error(const char* what);

// The interface's errors for a culprit term, built on the engine's API so
// that running out of resources while building them cannot abort:
// PlTypeError error(type_error(expected, culprit), _) (an unbound culprit
// gives error(instantiation_error, _), as the interface does);
// PlDomainError error(domain_error(expected, culprit), _);
// PlTermvDomainError error(domain_error(argv(V1, ..., Vsize), index), _).
[[noreturn]] void raise_type_error(const char* expected, term_t culprit);
[[noreturn]] void raise_domain_error(term_t expected, term_t culprit);
[[noreturn]] void raise_termv_domain_error(int size, int index);
// PlException error(representation_error(what), _), for a count beyond one
// of the engine's limits.
[[noreturn]] void raise_representation_error(const char* what);

// Throws the engine's pending exception (an _ex function of the engine
// failed) as the interface's class for its kind, cleared from the engine;
// PlResourceError when none is pending.
[[noreturn]] void raise_pending_exception();

// PL_new_term_ref / PL_new_term_refs that throw (as raise_resource_error)
// instead of returning 0.
term_t new_term_ref();
term_t new_term_refs(int count);

// Throws a goal's exception term as the interface's class for its kind: the
// name of the term's first argument picks PlTypeError ("type_error"),
// PlDomainError ("domain_error") or PlResourceError ("resource_error");
// anything else, a term that is not compound included, is PlException.
[[noreturn]] void raise_goal_exception(term_t exception);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ERRORS_ENGINE_ERRORS_H
