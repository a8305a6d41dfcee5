// Scope of an engine query that is cut, never closed, at its end.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_CUT_QUERY_GUARD_H
#define PROLOG_SRC_BRIDGE_HANDLES_CUT_QUERY_GUARD_H

#include <SWI-Prolog.h>

#include "bridge/handles/predicate_lookup.h"

namespace prolog {

// An engine query opened with PL_Q_CATCH_EXCEPTION, cut (never closed) when
// the object goes: the bindings of its solution stay.
// Throws: PlResourceError when the engine opens no query.
class CutQueryGuard {
 public:
  CutQueryGuard(const PredicateHandle& predicate, term_t arguments)
      : qid_(PL_open_query(predicate.module, PL_Q_CATCH_EXCEPTION, predicate.predicate,
                           arguments)) {
    if (!qid_) refuse_query();
  }
  ~CutQueryGuard() {
    // A cleanup handler that raises while the query is cut has nobody to
    // report to here; its exception is not left pending for the next call.
    if (!PL_cut_query(qid_)) PL_clear_exception();
  }

  CutQueryGuard(const CutQueryGuard&) = delete;
  CutQueryGuard& operator=(const CutQueryGuard&) = delete;

  qid_t id() const { return qid_; }

 private:
  // Throws: PlResourceError for the query the engine could not open.
  [[noreturn]] static void refuse_query();

  qid_t qid_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_CUT_QUERY_GUARD_H
