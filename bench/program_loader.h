// Loading the Prolog programs that the engine benchmarks run against.

#ifndef PROLOG_BENCH_PROGRAM_LOADER_H
#define PROLOG_BENCH_PROGRAM_LOADER_H

#include <string>

namespace prolog_bench {

// Consults `program` (Prolog text) into `module` the first time it is asked
// for that module; later calls for the module do nothing. Google Benchmark
// calls a benchmark function several times while it settles the iteration
// count, and consulting the same predicates again from a new file would
// make the engine warn about redefinitions.
// Throws: std::runtime_error when the program cannot be consulted.
void load_once(const std::string& module, const std::string& program);

// The facts item(key_N, value_N). for N from `first` to `last`, one a line:
// the table most benchmarks query, so that the engine's first-argument
// index has something to pick from.
std::string item_table(int first, int last);

}  // namespace prolog_bench

#endif  // PROLOG_BENCH_PROGRAM_LOADER_H
