// The first load of a program in a fresh host process: CInterpreter::consult
// of its package against the engine's own load of its .qlf, each sample a
// process of its own (first_load_host), the two kinds taking turns. The
// programs are made once: a fact-heavy one (200,000 facts with strings,
// big integers, floats and nested terms) and a rule-heavy one (20,000
// rules with if-then-else, negation, arithmetic and DCG rules).
//
// Each benchmark reports the package load's time (manual time) and, as
// medians over its samples, the counters library_ns, raw_ns and ratio for
// the load call's wall time, cpu_ratio for its processor time (steadier on
// a busy machine), library_rss_kib, raw_rss_kib and rss_ratio for the
// processes' peak resident memory.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "benchmark_programs.h"
#include "process_samples.h"
#include "support/temporary_directory.h"

namespace {

// Both programs are compiled for the module they are loaded into, as a
// host usually does.
const char* const kModule = "bench_program";

struct Program {
  std::string package;
  std::string qlf;
};

// The host program, the default state, and the two programs with their
// package and .qlf, made once for the whole run.
class Programs {
 public:
  Programs() {
    make("facts", prolog_bench::fact_heavy_program(), facts_);
    make("rules", prolog_bench::rule_heavy_program(), rules_);
  }

  const Program& facts() const { return facts_; }
  const Program& rules() const { return rules_; }

 private:
  void make(const std::string& name, const std::string& text, Program& program) {
    const std::string source = directory_.file(name + ".p");
    prolog_test::write_file(source, text);
    run_host("make-package", source, kModule);
    run_host("make-qlf", source, kModule);
    program.package = source + ".biq";
    program.qlf = directory_.file(name + ".qlf");
  }

  prolog_test::TemporaryDirectory directory_;
  Program facts_;
  Program rules_;

 public:
  static std::string run_host(const std::string& step, const std::string& file, const std::string& module) {
    return prolog_bench::run_program({PROLOG_EMBED_FIRST_LOAD_HOST, PROLOG_EMBED_BENCH_STATE, step, file, module});
  }
};

const Programs& programs() {
  static const Programs made;
  return made;
}

struct Sample {
  double seconds = 0;
  double cpu_seconds = 0;
  double rss_kib = 0;
  long clauses = 0;
};

Sample load_sample(const std::string& step, const std::string& file) {
  std::istringstream output(Programs::run_host(step, file, kModule));
  long long nanoseconds = 0;
  long long cpu_nanoseconds = 0;
  Sample sample;
  output >> nanoseconds >> cpu_nanoseconds >> sample.rss_kib >> sample.clauses;
  sample.seconds = static_cast<double>(nanoseconds) * 1e-9;
  sample.cpu_seconds = static_cast<double>(cpu_nanoseconds) * 1e-9;
  return sample;
}

void compare_first_loads(benchmark::State& state, const Program& program) {
  std::vector<double> package_seconds, qlf_seconds, package_cpu, qlf_cpu, package_rss, qlf_rss;
  bool package_first = true;
  for (auto _ : state) {
    Sample package, qlf;
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == package_first) {
        package = load_sample("package", program.package);
      } else {
        qlf = load_sample("qlf", program.qlf);
      }
    }
    package_first = !package_first;
    if (package.clauses != qlf.clauses) {
      state.SkipWithError("the package and the .qlf load different numbers of clauses");
      return;
    }
    package_seconds.push_back(package.seconds);
    qlf_seconds.push_back(qlf.seconds);
    package_cpu.push_back(package.cpu_seconds);
    qlf_cpu.push_back(qlf.cpu_seconds);
    package_rss.push_back(package.rss_kib);
    qlf_rss.push_back(qlf.rss_kib);
    state.SetIterationTime(package.seconds);
  }
  // Medians: one slow process start on a shared machine says nothing
  // about loading.
  state.counters["library_ns"] = prolog_bench::median(package_seconds) * 1e9;
  state.counters["raw_ns"] = prolog_bench::median(qlf_seconds) * 1e9;
  state.counters["ratio"] = prolog_bench::median(package_seconds) / prolog_bench::median(qlf_seconds);
  state.counters["cpu_ratio"] = prolog_bench::median(package_cpu) / prolog_bench::median(qlf_cpu);
  state.counters["library_rss_kib"] = prolog_bench::median(package_rss);
  state.counters["raw_rss_kib"] = prolog_bench::median(qlf_rss);
  state.counters["rss_ratio"] = prolog_bench::median(package_rss) / prolog_bench::median(qlf_rss);
}

void BM_FirstLoad_Facts(benchmark::State& state) { compare_first_loads(state, programs().facts()); }
BENCHMARK(BM_FirstLoad_Facts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstLoad_Rules(benchmark::State& state) { compare_first_loads(state, programs().rules()); }
BENCHMARK(BM_FirstLoad_Rules)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
