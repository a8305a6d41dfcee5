// The goal texts that the interpreter and the query hand to the Prolog
// reader. Nothing is quoted or checked here: argument texts are Prolog term
// text, and what the reader makes of them is checked after reading.

#ifndef PROLOG_SRC_INTERPRETER_GOAL_TEXT_H
#define PROLOG_SRC_INTERPRETER_GOAL_TEXT_H

#include <string>
#include <vector>

namespace prolog {

// name(a1,a2,...): likes and [mary, wine] give likes(mary,wine); no
// arguments give name().
std::string fact_text(const std::string& name, const std::vector<std::string>& args);

// name(a1,...,ak,_,...,_) with anonymous variables up to `arity`: p, [a]
// and 3 give p(a,_,_). More arguments than the arity are all written; a
// negative arity counts as 0.
std::string pattern_text(const std::string& name, const std::vector<std::string>& args,
                         int arity);

// name(A,B,C,...) with one distinct variable per argument: A to Z for the
// first 26, then V26, V27, ...; a negative arity counts as 0, giving name().
std::string template_text(const std::string& name, int arity);

}  // namespace prolog

#endif  // PROLOG_SRC_INTERPRETER_GOAL_TEXT_H
