// Deterministic sample texts of chosen sizes for the routine benchmarks.

#ifndef PROLOG_BENCH_SAMPLE_TEXTS_H
#define PROLOG_BENCH_SAMPLE_TEXTS_H

#include <cstddef>
#include <string>
#include <vector>

namespace prolog_bench {

// Exactly `size` bytes of compiled program text, as qcompile leaves it: one
// canonical clause a line, facts and rules of a few shapes whose names and
// numbers vary, so that zlib finds the repetition of real programs and not
// more (the last clause is cut short).
std::string compiled_program(std::size_t size);

// `count` atom texts item_0, item_1, ...
std::vector<std::string> atom_names(std::size_t count);

// Exactly `size` bytes of message and path text in which quotes,
// backslashes, tabs and line feeds, the bytes escape() marks, come about
// once in twenty characters.
std::string marked_prose(std::size_t size);

}  // namespace prolog_bench

#endif  // PROLOG_BENCH_SAMPLE_TEXTS_H
