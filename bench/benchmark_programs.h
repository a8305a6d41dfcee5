// The two programs the compile and first-load benchmarks measure with.

#ifndef PROLOG_BENCH_BENCHMARK_PROGRAMS_H
#define PROLOG_BENCH_BENCHMARK_PROGRAMS_H

#include <string>

namespace prolog_bench {

// 200,000 facts with strings, integers beyond 64 bits, floats and nested
// terms.
std::string fact_heavy_program();

// 20,000 rules with if-then-else, negation, arithmetic and DCG rules.
std::string rule_heavy_program();

}  // namespace prolog_bench

#endif  // PROLOG_BENCH_BENCHMARK_PROGRAMS_H
