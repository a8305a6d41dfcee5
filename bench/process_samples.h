// Samples that are processes of their own, for the benchmarks that start a
// fresh host for each.

#ifndef PROLOG_BENCH_PROCESS_SAMPLES_H
#define PROLOG_BENCH_PROCESS_SAMPLES_H

#include <string>
#include <vector>

namespace prolog_bench {

// Runs `arguments` (the program first) and returns its standard output;
// standard error is the benchmark's own.
// Throws: std::runtime_error when it does not exit with status 0.
std::string run_program(std::vector<std::string> arguments);

// The median of `values`: one slow process start on a shared machine says
// nothing about the work measured.
double median(std::vector<double> values);

}  // namespace prolog_bench

#endif  // PROLOG_BENCH_PROCESS_SAMPLES_H
