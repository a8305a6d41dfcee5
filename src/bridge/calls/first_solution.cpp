/*
 * Supplies the out-of-line parts of running a goal once: the reference for its exception and the
 * exception's conversion.
 */
#include "bridge/calls/first_solution.h"

#include "bridge/errors/engine_errors.h"

namespace prolog {

bool call_first_solution(const PredicateHandle& predicate, term_t arguments,
                         RaisedException& raised) {
  return call_first_solution(predicate, arguments, new_term_ref(), raised);
}

void keep_goal_exception(term_t exception, term_t kept, RaisedException& raised) {
  // If the copy fails, the query's own term is used, still valid before the cut.
  raised.emplace(to_prolog_exception(PL_put_term(kept, exception) ? kept : exception));
}

}  // namespace prolog
