// The goal runner: the interpreter's private object, through which every
// interpreter operation reaches Prolog.

#ifndef PROLOG_SRC_INTERPRETER_GOAL_RUNNER_H
#define PROLOG_SRC_INTERPRETER_GOAL_RUNNER_H

#include <prolog/interpreter.h>
#include <prolog/swi_interface.h>

#include <chrono>
#include <string>
#include <vector>

#include "bridge/messages/prolog_exception.h"

namespace prolog {

// Each call opens a foreign frame, runs one predicate of a named module
// once, and discards the frame, whatever the outcome: no term reference,
// binding or query survives it. The result is true when the goal has a
// first solution, false when it fails.
//
// Thread-safety: runs on the caller's thread, which has an engine attached.
// Throws: prolog::exception for every Prolog exception (the goal's, a goal
// text that cannot be read, the engine's own); never the interface's
// classes. std::bad_alloc when memory runs out.
class PROLOG_EMBED_LOCAL CInterpreter::Impl {
 public:
  Impl() = default;
  virtual ~Impl();

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The limit of each goal the interpreter runs; zero for none.
  std::chrono::milliseconds time_limit{0};

  // predicate(T1, ..., Tn) in `module`, Ti the term that stands for the
  // argument text args[i]: the atom whose name is the whole text, or, for a
  // text that starts with "[", the list of the atoms list2terms gives ("[]"
  // is the empty list); nothing is parsed, "42" is the atom '42'. More
  // arguments than a predicate can have are refused before any term is
  // made.
  // A Prolog exception is left in `raised` for the caller to throw.
  bool call_predicate(const std::string& module, const std::string& predicate,
                      const std::vector<std::string>& args, RaisedException& raised);

  // predicate(Goal) in `module`, Goal the term read from `goal`, the text
  // built from `name` and the argument texts `args`. The term read must be
  // name/arity whose arguments are what those texts read as alone
  // (require_goal_shape): otherwise nothing runs and the exception carries
  // a domain error naming the goal text. This keeps argument texts from
  // changing the goal's structure.
  bool call_goal(const std::string& module, const std::string& predicate,
                 const std::string& goal, const std::string& name,
                 const std::vector<std::string>& args, int arity);

  // predicate(Atom, Term): Atom the atom whose name is `text`, Term read from
  // `term_text`.
  bool call_with_atom_and_term(const std::string& module, const std::string& predicate,
                               const std::string& text, const std::string& term_text);
};

}  // namespace prolog

#endif  // PROLOG_SRC_INTERPRETER_GOAL_RUNNER_H
