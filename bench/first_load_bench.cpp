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
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

extern char** environ;

namespace {

// Runs `arguments` (the program first) and returns its standard output;
// standard error is the benchmark's own. Throws when it does not exit with
// status 0.
std::string run_program(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(&argument[0]);
  argv.push_back(nullptr);
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) throw std::runtime_error("cannot make a pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  std::string output;
  char buffer[4096];
  for (ssize_t got; started == 0 && (got = ::read(pipe_ends[0], buffer, sizeof buffer)) != 0;) {
    if (got > 0) output.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_ends[0]);
  int status = 0;
  if (started != 0) throw std::runtime_error("cannot start " + arguments[0]);
  while (::waitpid(pid, &status, 0) < 0) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(arguments[1] + " " + arguments[2] + " " + arguments[3] + " failed");
  }
  return output;
}

// Both programs are compiled for the module they are loaded into, as a
// host usually does.
const char* const kModule = "bench_program";

std::string fact_program() {
  std::string text;
  for (int i = 0; i < 200000; ++i) {
    const std::string n = std::to_string(i);
    text += "fact(" + n + ", \"text of fact " + n + "\", 1234567890123456789012345678" + n + ", " + n +
            ".625, node(" + n + ", leaf(x), [pair(k" + n + ", \"v\"), -" + n + ".5e3|tail], {" + n +
            "})).\n";
  }
  return text;
}

std::string rule_program() {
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
    text += "phrase_" + std::to_string(i / 100) + "(" + n + ") --> [w" + n +
            "], ( [x] -> [] ; [y] ), \\+ [stop], digits(" + n + ").\n";
  }
  text += "digits(_) --> [].\n";
  return text;
}

struct Program {
  std::string package;
  std::string qlf;
};

// The host program, the default state, and the two programs with their
// package and .qlf, made once for the whole run.
class Programs {
 public:
  Programs() {
    make("facts", fact_program(), facts_);
    make("rules", rule_program(), rules_);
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
    return run_program({PROLOG_EMBED_FIRST_LOAD_HOST, PROLOG_EMBED_BENCH_STATE, step, file, module});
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

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
  state.counters["library_ns"] = median(package_seconds) * 1e9;
  state.counters["raw_ns"] = median(qlf_seconds) * 1e9;
  state.counters["ratio"] = median(package_seconds) / median(qlf_seconds);
  state.counters["cpu_ratio"] = median(package_cpu) / median(qlf_cpu);
  state.counters["library_rss_kib"] = median(package_rss);
  state.counters["raw_rss_kib"] = median(qlf_rss);
  state.counters["rss_ratio"] = median(package_rss) / median(qlf_rss);
}

void BM_FirstLoad_Facts(benchmark::State& state) { compare_first_loads(state, programs().facts()); }
BENCHMARK(BM_FirstLoad_Facts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_FirstLoad_Rules(benchmark::State& state) { compare_first_loads(state, programs().rules()); }
BENCHMARK(BM_FirstLoad_Rules)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
