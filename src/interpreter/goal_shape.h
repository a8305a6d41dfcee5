// Checking that a goal read from pasted-together text still has the shape
// it was built for.

#ifndef PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H
#define PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// Returns when `goal` is a term whose principal functor is name/arity; the
// name matches when the functor's name is `name` itself or the atom that
// `name` reads as (a quoted name such as 'hello world'). Otherwise throws
// PlDomainError for error(domain_error(name/arity, "text"), _), so that an
// argument text that closes its argument (a) :- shell(x), p(b) and turns a
// fact into a rule is refused.
void require_goal_shape(term_t goal, const std::string& name, int arity,
                        const std::string& text);

}  // namespace prolog

#endif  // PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H
