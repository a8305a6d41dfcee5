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
  CutQueryGuard(const PredicateHandle& predicate, term_t arguments);
  ~CutQueryGuard();

  CutQueryGuard(const CutQueryGuard&) = delete;
  CutQueryGuard& operator=(const CutQueryGuard&) = delete;

  qid_t id() const { return qid_; }

 private:
  qid_t qid_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_CUT_QUERY_GUARD_H
