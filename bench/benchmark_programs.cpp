/*
 * Generates Prolog source text in memory, the same bytes on each call, with the loop counter
 * spliced into the clauses to keep them distinct.
 */
#include "benchmark_programs.h"

namespace prolog_bench {

std::string fact_heavy_program() {
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    const std::string n = std::to_string(i);
    // The counter follows 28 fixed digits, so the integer passes 64 bits even when the counter is
    // 0.
    text += "fact(" + n + ", \"text of fact " + n + "\", 1234567890123456789012345678" + n + ", " + n +
            ".625, node(" + n + ", leaf(x), [pair(k" + n + ", \"v\"), -" + n + ".5e3|tail], {" + n +
            "})).\n";
  }
  return text;
}

std::string rule_heavy_program() {
  // Each predicate's clauses together, as a program has them.
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    text += "choose(" + n + ", X, Y) :- ( X > " + n + " -> Y is X * 2 + " + n + " ; X =:= " + n +
            " -> Y = same ; Y is (X mod 7) - " + n + " ).\n";
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    text += "allowed(" + n + ", X) :- \\+ memberchk(X, [a" + n + ", b, c]), \\+ X == " + n + ", atom(X).\n";
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    text += "score(" + n + ", X, S) :- S0 is X * X + " + n + ", ( S0 > 100 -> S is S0 // 3 ; S is -S0 ), S >= -" +
            n + ".\n";
  }
  for (int i = 0; i < 5000; ++i) {
    const std::string n = std::to_string(i);
    // Integer division spreads the rules over 50 predicates of 100 clauses each: 250 goes to
    // phrase_2.
    text += "phrase_" + std::to_string(i / 100) + "(" + n + ") --> [w" + n +
            "], ( [x] -> [] ; [y] ), \\+ [stop], digits(" + n + ").\n";
  }
  // Defines the nonterminal that the phrase rules call; it consumes no input.
  text += "digits(_) --> [].\n";
  return text;
}

}  // namespace prolog_bench
