#include "bridge/handles/cut_query_guard.h"

#include "bridge/errors/engine_errors.h"

namespace prolog {

CutQueryGuard::CutQueryGuard(const PredicateHandle& predicate, term_t arguments)
    : qid_(PL_open_query(predicate.module, PL_Q_CATCH_EXCEPTION, predicate.predicate, arguments)) {
  if (!qid_) raise_resource_error("queries");
}

CutQueryGuard::~CutQueryGuard() {
  // A cleanup handler that raises while the query is cut has nobody to
  // report to here; its exception is not left pending for the next call.
  if (!PL_cut_query(qid_)) PL_clear_exception();
}

}  // namespace prolog
