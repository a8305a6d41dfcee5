#include "bridge/calls/first_solution.h"

#include "bridge/errors/engine_errors.h"
#include "bridge/handles/cut_query_guard.h"
#include "bridge/handles/module_guard.h"
#include "bridge/limits/call_limits.h"

namespace prolog {

bool call_first_solution(const PredicateHandle& predicate, term_t arguments,
                         RaisedException& raised) {
  return call_first_solution(predicate, arguments, new_term_ref(), raised);
}

bool call_first_solution(const PredicateHandle& predicate, term_t arguments, term_t kept,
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
    if (term_t exception = PL_exception(query.id())) {
      raised.emplace(to_prolog_exception(PL_put_term(kept, exception) ? kept : exception));
    }
  }
  return rc == TRUE;
}

}  // namespace prolog
