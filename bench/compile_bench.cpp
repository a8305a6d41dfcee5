// Compiling, one fresh host process per sample: the library's qcompile
// (the compiler program started from the same saved state, the source
// compiled there, the compiled file and the package written) against what
// the engine does alone in the same kind of process, its qcompile/1 and
// zlib's compress of the .qlf it writes. Each round takes one sample of
// each, in alternating order; the samples time the compilation alone, not
// the host's own start-up. Programs: the fact-heavy and the rule-heavy one
// of benchmark_programs.h, and a single fact, whose figure is what
// starting the compiler program costs.
//
//   prolog_embed_compile_bench [Google Benchmark options]
//
// reports, per program, library_ms and engine_ms (wall time, medians) and
// ratio (the median of the rounds' ratios), and the same for the processor
// time of the host and of its children (the compiler program): cpu_ratio
// is the steadier on a busy machine. Pin it to a core (taskset -c 3 ...):
// the hosts and their compiler programs inherit the pinning.
//
//   prolog_embed_compile_bench --sample library|engine STATE SOURCE
//
// is one sample, run by the benchmark itself: it prints the milliseconds of
// wall time and of processor time.

#include <SWI-Prolog.h>
#include <sys/resource.h>
#include <zlib.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <prolog/prolog.h>

#include "benchmark_programs.h"
#include "process_samples.h"
#include "support/temporary_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time, user and system, of this process and its reaped children.
double processor_milliseconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    struct rusage usage;
    getrusage(who, &usage);
    total += (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
             (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  return total;
}

struct Sample {
  double wall = 0, processor = 0;
};

bool call_goal(const std::string& goal) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t term = PL_new_term_ref();
  const bool ok = PL_chars_to_term(goal.c_str(), term) && PL_call(term, nullptr);
  PL_discard_foreign_frame(frame);
  return ok;
}

// The engine alone: qcompile/1 writes the .qlf beside the source, which is
// then read and compressed as a package's contents are.
bool engine_compile(const std::string& source) {
  if (!call_goal("system:qcompile('" + source + "')")) return false;
  const std::string qlf = source.substr(0, source.rfind('.')) + ".qlf";
  const std::string contents = prolog_test::read_file(qlf);
  std::vector<Bytef> packed(compressBound(contents.size()));
  uLongf size = packed.size();
  return compress(packed.data(), &size, reinterpret_cast<const Bytef*>(contents.data()), contents.size()) == Z_OK;
}

int sample(const std::string& side, const std::string& state, const std::string& source) {
  prolog::CBasePrologEngine runtime(state);
  const double processor = processor_milliseconds();
  const Clock::time_point start = Clock::now();
  const bool done = side == "library" ? prolog::CInterpreter().qcompile("bench_compile", source)
                                      : engine_compile(source);
  const double took = milliseconds_since(start);
  if (!done) return 1;
  std::cout << took << " " << processor_milliseconds() - processor << "\n";
  return 0;
}

Sample run_sample(const std::string& side, const std::string& source) {
  const std::string output =
      prolog_bench::run_program({"/proc/self/exe", "--sample", side, PROLOG_EMBED_BENCH_STATE, source});
  Sample taken;
  std::size_t end = 0;
  taken.wall = std::stod(output, &end);
  taken.processor = std::stod(output.substr(end));
  return taken;
}

void compare(benchmark::State& state, const std::string& program) {
  const prolog_test::TemporaryDirectory directory;
  const std::string source = directory.file("program.p");
  prolog_test::write_file(source, program);
  std::vector<double> library, engine, ratios, library_cpu, engine_cpu, cpu_ratios;
  try {
    for (auto _ : state) {
      const bool library_first = library.size() % 2 == 0;
      const Sample first = run_sample(library_first ? "library" : "engine", source);
      const Sample second = run_sample(library_first ? "engine" : "library", source);
      const Sample& ours = library_first ? first : second;
      const Sample& theirs = library_first ? second : first;
      library.push_back(ours.wall);
      engine.push_back(theirs.wall);
      ratios.push_back(ours.wall / theirs.wall);
      library_cpu.push_back(ours.processor);
      engine_cpu.push_back(theirs.processor);
      cpu_ratios.push_back(ours.processor / theirs.processor);
      state.SetIterationTime(ours.wall / 1000);
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  state.counters["library_ms"] = prolog_bench::median(library);
  state.counters["engine_ms"] = prolog_bench::median(engine);
  state.counters["ratio"] = prolog_bench::median(ratios);
  state.counters["library_cpu_ms"] = prolog_bench::median(library_cpu);
  state.counters["engine_cpu_ms"] = prolog_bench::median(engine_cpu);
  state.counters["cpu_ratio"] = prolog_bench::median(cpu_ratios);
}

void BM_CompileFactHeavy(benchmark::State& state) { compare(state, prolog_bench::fact_heavy_program()); }
void BM_CompileRuleHeavy(benchmark::State& state) { compare(state, prolog_bench::rule_heavy_program()); }
void BM_CompileOneFact(benchmark::State& state) { compare(state, "fact(one).\n"); }

BENCHMARK(BM_CompileFactHeavy)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileRuleHeavy)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileOneFact)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--sample") == 0) return sample(argv[2], argv[3], argv[4]);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
