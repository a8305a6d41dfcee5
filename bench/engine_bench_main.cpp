// Starts the Prolog runtime once for the whole benchmark process, as a host
// does, then runs the benchmarks selected on the command line.

#include <benchmark/benchmark.h>

#include <prolog/engine.h>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  prolog::CBasePrologEngine runtime(PROLOG_EMBED_BENCH_STATE);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
