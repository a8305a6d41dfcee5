// Hosts that compile a program heavy with expansions and then shut the
// runtime down, many of them, eight at a time: none ends on a signal.
//
// Compiling that program in the host itself left it loaded and then undid
// it, which gave the engine clauses to collect: the engine started its gc
// thread for them just as the host shut down, and a shut-down that meets
// the gc thread still starting crashes in PL_cleanup now and then (about
// 3 in 1,000 such hosts). The compilation now runs in the compiler
// program, which ends without shutting its runtime down.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::ChildResult;
using prolog_test::run_child;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

const char kExpansions[] =
    "term_expansion(rule(H, B), (H :- B)).\n"
    "term_expansion(fact(X), [f(X), g(X)]).\n"
    "goal_expansion(twice(G), (G, G)).\n"
    "goal_expansion(note(X), format(atom(_), \"~w\", [X])).\n"
    "user:goal_expansion(dbl(X, Y), Y is X * 2).\n"
    "system:term_expansion(sys_fact(X), s(X)).\n"
    "rule(p(X), (q(X), twice(r(X)))).\n"
    "fact(a).\nfact(b).\nsys_fact(1).\n"
    "q(a).\nq(b).\n"
    "r(_) :- note(hello).\n"
    "t(X, Y) :- dbl(X, Y).\n"
    ":- dynamic counter/1.\ncounter(0).\n";

TEST(CompileExitTest, HostsThatCompileExpansionsShutDownCleanly) {
  // PROLOG_EMBED_EXIT_RUNS sets the number of hosts (the sanitizer build's
  // slow start-ups take fewer).
  const char* runs_text = std::getenv("PROLOG_EMBED_EXIT_RUNS");
  const int runs = runs_text && std::atoi(runs_text) > 0 ? std::atoi(runs_text) : 200;
  const TemporaryDirectory programs;
  std::atomic<int> next{0};
  std::mutex lock;
  std::vector<std::string> failures;
  std::vector<std::thread> hosts;
  for (int slot = 0; slot < 8; ++slot) {
    hosts.emplace_back([&] {
      for (int run = next++; run < runs; run = next++) {
        const std::string source = programs.file("expansions" + std::to_string(run) + ".p");
        write_file(source, kExpansions);
        const ChildResult result =
            run_child(PACKAGE_SCENARIOS, {"compile", PROLOG_EMBED_TEST_STATE, programs.path(), "m", source});
        if (!result.exited || result.exit_code != 0 || result.output != "compiled\n") {
          const std::lock_guard<std::mutex> guard(lock);
          failures.push_back("run " + std::to_string(run) + ": signal " + std::to_string(result.signal) + ", " +
                             result.output + result.errors.substr(0, 2000));
        }
      }
    });
  }
  for (std::thread& host : hosts) host.join();
  EXPECT_EQ(failures, std::vector<std::string>());
}

}  // namespace
