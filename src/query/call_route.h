// How a query's goal is opened: its own predicate directly, or through
// call/1.

#ifndef PROLOG_SRC_QUERY_CALL_ROUTE_H
#define PROLOG_SRC_QUERY_CALL_ROUTE_H

#include <SWI-Prolog.h>

namespace prolog {

// Whether a goal of `functor` in `module` gives, opened directly, what it
// gives when called: false for a foreign predicate the module sees (one
// of the engine's own, or a host's), true for any other. The engine's
// foreign nondeterministic predicates do not all behave as when called
// once they are the first goal of an engine query (retract/1 and clause/2
// stop after their first solution), so those go through call/1. A goal
// that is not defined yet is opened directly, as before, so that its
// autoloading and its existence error stay the engine's own. The check
// creates nothing in the module. The answer for a defined predicate is
// kept for the calling thread, with the handle a direct one is opened by
// (the module's procedure, as lookup_predicate gives it), which
// `predicate` receives; otherwise it receives null, and the caller looks
// the predicate up itself.
// Throws: PlResourceError when the engine runs out of resources.
bool opens_directly(module_t module, functor_t functor, predicate_t* predicate);

// call/1 of the system, which runs any goal as Prolog calls it.
predicate_t call_predicate();

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_CALL_ROUTE_H
