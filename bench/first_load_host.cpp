// A host process that loads one compiled program into a fresh runtime and
// says how long the load took and how much memory the process needed at
// most; the first-load benchmarks start one per sample.
//
//   first_load_host STATE package FILE MODULE   CInterpreter::consult of FILE
//   first_load_host STATE qlf FILE MODULE       the engine's load_files/2 of FILE
//   first_load_host STATE make-package SOURCE MODULE   CInterpreter::qcompile
//   first_load_host STATE make-qlf SOURCE MODULE       the engine's qcompile/1
//
// A load prints "LOAD_NS CPU_NS MAX_RSS_KIB CLAUSES" on standard output:
// the wall time and the thread's processor time of the load call alone (the
// runtime's start is the same for both kinds of load), the process's peak
// resident memory after it, and the number of clauses the module then
// holds, so that a load that loaded less is seen. Exit status 1 and a message on standard error when a step
// fails.

#include <SWI-Prolog.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <prolog/prolog.h>

namespace {

// Runs `goal` in `module` through the engine's own interface.
bool call_goal(const std::string& goal, const std::string& module) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t term = PL_new_term_ref();
  const bool ok = PL_chars_to_term(goal.c_str(), term) && PL_call(term, PL_new_module(PL_new_atom(module.c_str())));
  PL_discard_foreign_frame(frame);
  return ok;
}

// The clauses of the predicates defined in `module`.
long clause_count(const std::string& module) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t term = PL_new_term_ref();
  long count = -1;
  const std::string goal =
      "aggregate_all(sum(N), (current_predicate(" + module + ":P), P = Name/Arity, functor(H, Name, Arity), " +
      "\\+ predicate_property(" + module + ":H, imported_from(_)), predicate_property(" + module +
      ":H, number_of_clauses(N))), C)";
  term_t result = PL_new_term_ref();
  if (PL_chars_to_term(goal.c_str(), term) && PL_call(term, nullptr) && PL_get_arg(3, term, result)) {
    if (!PL_get_long(result, &count)) count = -1;
  }
  PL_discard_foreign_frame(frame);
  return count;
}

std::string quoted(const std::string& file) {
  std::string text = "'";
  for (const char c : file) {
    if (c == '\'' || c == '\\') text += '\\';
    text += c;
  }
  return text + "'";
}

std::chrono::nanoseconds thread_cpu_time() {
  struct timespec now {};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The process's peak resident memory, VmHWM. Not getrusage's ru_maxrss:
// that one is kept across execve, so a process started by a large one
// would report its parent's peak.
long max_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: first_load_host STATE package|qlf|make-package|make-qlf FILE MODULE\n";
    return 2;
  }
  const std::string step = argv[2];
  const std::string file = argv[3];
  const std::string module = argv[4];
  try {
    prolog::CBasePrologEngine runtime(argv[1]);
    prolog::CInterpreter prolog;
    bool ok = false;
    if (step == "make-package") {
      ok = prolog.qcompile(module, file);
    } else if (step == "make-qlf") {
      ok = call_goal("system:qcompile(" + quoted(file) + ")", module);
    } else {
      using Clock = std::chrono::steady_clock;
      const Clock::time_point start = Clock::now();
      const std::chrono::nanoseconds cpu_start = thread_cpu_time();
      if (step == "package") {
        ok = prolog.consult(module, file);
      } else if (step == "qlf") {
        ok = call_goal("load_files(" + quoted(file) + ", [])", module);
      }
      const auto spent = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
      const std::chrono::nanoseconds cpu_spent = thread_cpu_time() - cpu_start;
      if (ok) {
        std::printf("%lld %lld %ld %ld\n", static_cast<long long>(spent.count()),
                    static_cast<long long>(cpu_spent.count()), max_rss_kib(), clause_count(module));
      }
    }
    if (!ok) {
      std::cerr << step << " of " << file << " failed\n";
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << step << " of " << file << ": " << error.what() << "\n";
    return 1;
  }
  return 0;
}
