// Running a predicate once and taking its first solution.

#ifndef PROLOG_SRC_BRIDGE_CALLS_FIRST_SOLUTION_H
#define PROLOG_SRC_BRIDGE_CALLS_FIRST_SOLUTION_H

#include <SWI-Prolog.h>

#include "bridge/handles/cut_query_guard.h"
#include "bridge/handles/module_guard.h"
#include "bridge/handles/predicate_lookup.h"
#include "bridge/limits/call_limits.h"
#include "bridge/messages/prolog_exception.h"

namespace prolog {

// Puts into `raised` the prolog::exception for the goal's `exception`, kept
// in `kept` first.
void keep_goal_exception(term_t exception, term_t kept, RaisedException& raised);

// Runs predicate(arguments...) and takes its first solution: true when
// there is one, false when the goal fails or raises. For an exception the
// goal raises, whatever the term's kind, `raised` receives the
// prolog::exception made at once from the term (kept in a reference of the
// calling frame) for the caller to throw. The query is cut on every path.
// The goal runs under the calling thread's time limit (TimeLimitScope) and
// can be interrupted. It holds the module's guard (module_guard.h), so it
// waits while a load into the module runs on another thread.
// Throws: PlResourceError when no query can be opened.
bool call_first_solution(const PredicateHandle& predicate, term_t arguments,
                         RaisedException& raised);
// The same, keeping the exception term in `kept`, a reference the caller
// made before (and beside) the arguments, which saves making one here.
// Inline (always: the compiler would keep it a call of its own): every
// call of a goal takes this path.
inline __attribute__((always_inline)) bool call_first_solution(const PredicateHandle& predicate, term_t arguments, term_t kept,
                                RaisedException& raised) {
  // Waiting for a load into the module is no part of the goal's time.
  const ModuleReadScope reading(predicate.module);
  CutQueryGuard query(predicate, arguments);
  int rc;
  {
    // Only the goal itself may be stopped, not what reports its outcome.
    CallWatch watch(TimeLimitScope::current());
    rc = PL_next_solution(query.id());
  }
  if (rc == 0) {
    if (term_t exception = PL_exception(query.id())) keep_goal_exception(exception, kept, raised);
  }
  return rc == TRUE;
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_FIRST_SOLUTION_H
