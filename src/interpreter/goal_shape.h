// Checking that a goal read from pasted-together text still has the shape
// it was built for.

#ifndef PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H
#define PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H

#include <SWI-Prolog.h>

#include <string>
#include <vector>

namespace prolog {

// Returns when `goal`, read from `text` (the goal text built from `name`
// and `args`), is name(T1, ..., Tarity) and each Ti for an argument text
// args[i-1] is what that text reads as on its own (variables shared between
// the texts aside). The name matches when the functor's name is `name`
// itself or the atom that `name` reads as (a quoted name such as 'hello
// world'); a name that reads as M:N stands for the goal M:G, G named N.
// Otherwise throws PlDomainError for error(domain_error(name/arity,
// "text"), _), so that an argument text that reaches outside its own
// argument, (a) :- shell(x), p(b) or a)), '$x'((b, is refused however it
// is bracketed.
void require_goal_shape(term_t goal, const std::string& name,
                        const std::vector<std::string>& args, int arity,
                        const std::string& text);

}  // namespace prolog

#endif  // PROLOG_SRC_INTERPRETER_GOAL_SHAPE_H
