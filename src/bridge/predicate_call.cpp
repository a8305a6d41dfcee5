#include "bridge/predicate_call.h"

#include "bridge/call_limits.h"
#include "bridge/engine_errors.h"
#include "bridge/prolog_exception.h"
#include "bridge/text_encoding.h"

namespace prolog {

PredicateHandle lookup_predicate(const std::string& module, atom_t name, size_t arity) {
  atom_t module_atom = new_text_atom(module);
  PredicateHandle handle;
  handle.module = PL_new_module(module_atom);
  handle.predicate = PL_pred(PL_new_functor(name, arity), handle.module);
  // The module holds its atom from here on.
  PL_unregister_atom(module_atom);
  return handle;
}

PredicateHandle lookup_predicate(const std::string& module, const std::string& name, size_t arity) {
  atom_t name_atom = new_text_atom(name);
  const PredicateHandle handle = lookup_predicate(module, name_atom, arity);
  // The functor and the predicate hold the name from here on.
  PL_unregister_atom(name_atom);
  return handle;
}

CutQueryGuard::CutQueryGuard(const PredicateHandle& predicate, term_t arguments)
    : qid_(PL_open_query(predicate.module, PL_Q_CATCH_EXCEPTION, predicate.predicate, arguments)) {
  if (!qid_) raise_resource_error("queries");
}

CutQueryGuard::~CutQueryGuard() {
  // A cleanup handler that raises while the query is cut has nobody to
  // report to here; its exception is not left pending for the next call.
  if (!PL_cut_query(qid_)) PL_clear_exception();
}

bool call_first_solution(const PredicateHandle& predicate, term_t arguments,
                         RaisedException& raised) {
  return call_first_solution(predicate, arguments, new_term_ref(), raised);
}

bool call_first_solution(const PredicateHandle& predicate, term_t arguments, term_t kept,
                         RaisedException& raised) {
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
