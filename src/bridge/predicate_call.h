// Looking up a predicate in a named module and running it once.

#ifndef PROLOG_SRC_BRIDGE_PREDICATE_CALL_H
#define PROLOG_SRC_BRIDGE_PREDICATE_CALL_H

#include <SWI-Prolog.h>

#include <string>

#include "bridge/prolog_exception.h"

namespace prolog {

struct PredicateHandle {
  module_t module;
  predicate_t predicate;
};

// The predicate name/arity of `module`. The module is created when it does
// not exist; the handle is valid even for a predicate without a definition.
// Names are taken whole, embedded NULs included.
PredicateHandle lookup_predicate(const std::string& module, const std::string& name, size_t arity);
// The same for a name the caller holds as an atom.
PredicateHandle lookup_predicate(const std::string& module, atom_t name, size_t arity);

// An engine query opened with PL_Q_CATCH_EXCEPTION, cut (never closed) when
// the object goes.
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

// Runs predicate(arguments...) and takes its first solution: true when
// there is one, false when the goal fails or raises. For an exception the
// goal raises, whatever the term's kind, `raised` receives the
// prolog::exception made at once from the term (kept in a reference of the
// calling frame) for the caller to throw. The query is cut on every path.
// Throws: PlResourceError when no query can be opened.
bool call_first_solution(const PredicateHandle& predicate, term_t arguments,
                         RaisedException& raised);
// The same, keeping the exception term in `kept`, a reference the caller
// made before (and beside) the arguments, which saves making one here.
bool call_first_solution(const PredicateHandle& predicate, term_t arguments, term_t kept,
                         RaisedException& raised);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_PREDICATE_CALL_H
