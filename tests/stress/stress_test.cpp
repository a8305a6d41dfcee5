// Sixteen threads at once, each running every operation of the interface
// in a mix (succeeding, failing and refused calls) for a bounded time,
// against modules of their own and one they share. At the end each
// thread's module holds exactly the facts its calls said they left there,
// and every answer along the way was the expected one.
//
// PROLOG_EMBED_STRESS_SECONDS sets the time (default 20).

#include <gmock/gmock.h>

#include <atomic>
#include <functional>
#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <prolog/prolog.h>

#include "support/engine_environment.h"
#include "support/query_walk.h"
#include "support/temporary_directory.h"
#include "support/thrown_message.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreads = 16;

int stress_seconds() {
  const char* text = std::getenv("PROLOG_EMBED_STRESS_SECONDS");
  const int seconds = text ? std::atoi(text) : 20;
  return seconds > 0 ? seconds : 20;
}

struct Tally {
  std::atomic<long> operations{0};
  std::atomic<long> mismatches{0};
};

// One thread's work: `check` counts an answer that is not the expected one.
class Worker {
 public:
  Worker(int index, const std::string& directory, Tally& tally)
      : index_(index), module_("stress_" + std::to_string(index)), directory_(directory),
        source_(directory + "/source" + std::to_string(index)), tally_(tally) {}

  void run(Clock::time_point until) {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter prolog;
    // A plain file is loaded into one module only: each thread has its own.
    step_ = -1;
    check(prolog.consult(module_, rules_file()));
    // Compiling loads the source where it compiles: not in the module the
    // package is then loaded into. All threads compile at the same moment.
    step_ = -2;
    check(prolog.qcompile(module_ + "_compiling", source_ + ".p"));
    step_ = -3;
    check(prolog.consult(module_, source_ + ".p.biq"));
    for (long round = 0; Clock::now() < until; ++round) {
      step(prolog, round);
      ++tally_.operations;
    }
    verify(prolog);
  }

 private:
  std::string rules_file() const { return directory_ + "/rules" + std::to_string(index_) + ".iq"; }

  void check(bool expected) {
    if (!expected) {
      ++tally_.mismatches;
      if (tally_.mismatches < 5) std::printf("mismatch in step %ld\n", step_);
    }
  }

  void check_throws(const std::function<void()>& call) { check(prolog_test::refused(call)); }

  long solutions(const std::string& goal, const std::string& module) {
    return prolog_test::walked_solutions(goal, module);
  }

  void step(prolog::CInterpreter& prolog, long round) {
    const std::string key = std::to_string(round);
    step_ = round % 12;
    switch (round % 12) {
      case 0:
        check(prolog.assertz(module_, "fact", {key, "f(X, [a, b], X)"}));
        facts_.insert(round);
        break;
      case 1:
        // Removes the fact added eleven rounds ago.
        if (round >= 11) {
          check(prolog.retractall(module_, "fact", {std::to_string(round - 11)}, 2));
          facts_.erase(round - 11);
        }
        break;
      case 2:
        check(prolog.query(module_, "rule", {"b"}) && !prolog.query(module_, "rule", {"z"}));
        break;
      case 3:
        check(solutions("rule(X)", module_) == 3);
        break;
      case 4:
        check(solutions("fact(K, _)", module_) == static_cast<long>(facts_.size()));
        break;
      case 5:
        check_throws([&] { prolog.assertz(module_, "fact", {"a)), '$x'((b", "c"}); });
        check_throws([&] { prolog.assertz(module_, "fact", {"syntax(", "c"}); });
        break;
      case 6:
        check_throws([&] { prolog.query(module_, "no_such_predicate", {key}); });
        check_throws([&] { prolog::CQuery("f(", module_); });
        break;
      case 7:
        check(prolog.consult(module_, rules_file()));
        check(solutions("packaged(X)", module_) == 1);
        break;
      case 8:
        // The shared module: facts of every thread, each removing its own.
        check(prolog.assertz("stress_shared", "seen", {std::to_string(index_), key}));
        check(prolog.retractall("stress_shared", "seen", {std::to_string(index_), key}, 2));
        break;
      case 9: {
        prolog::CQuery outer("rule(X)", module_);
        auto it = outer.begin();
        check(prolog.query(module_, "rule", {"a"}));
        check(solutions("rule(Y)", module_) == 3);
        check(it != outer.end() && (*it)[0] == "a");
        break;
      }
      case 10:
        check_throws([&] { prolog.query(module_, "p", std::vector<std::string>(2000, "a")); });
        check_throws([&] { prolog.consult(module_, directory_ + "/rules" + std::string(1, '\0') + ".iq"); });
        break;
      case 11:
        check_throws([&] { prolog.query(module_, "throw", {key}); });
        break;
    }
  }

  void verify(prolog::CInterpreter& prolog) {
    prolog::CQuery query("fact(K, _)", module_);
    std::set<long> found;
    for (auto it = query.begin(); it != query.end(); ++it) found.insert(std::stol((*it)[0]));
    check(found == facts_);
    check(!prolog.query("stress_shared", "seen", {std::to_string(index_), "0"}));
  }

  int index_;
  std::string module_;
  std::string directory_;
  std::string source_;  // the thread's source, without its extension
  Tally& tally_;
  std::set<long> facts_;
  long step_ = -1;  // the kind of step running, for a mismatch's report
};

TEST(StressTest, SixteenThreadsRunEveryOperationAndEveryAnswerIsRight) {
  prolog_test::TemporaryDirectory directory;
  for (int i = 0; i < kThreads; ++i) {
    prolog_test::write_file(directory.file("rules" + std::to_string(i) + ".iq"),
                            "rule(a). rule(b). rule(c).\n");
    prolog_test::write_file(directory.file("source" + std::to_string(i) + ".p"),
                            "packaged(" + std::to_string(i) + ").\n");
  }
  {
    // seen/2 exists before the threads ask for it.
    prolog::CInterpreter prolog;
    ASSERT_TRUE(prolog.retractall("stress_shared", "seen", {}, 2));
  }
  Tally tally;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(stress_seconds());
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      Worker worker(i, directory.path(), tally);
      try {
        worker.run(until);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "thread " << i << ": " << error.what();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::printf("%d threads, %ld operations, %ld mismatches\n", kThreads, tally.operations.load(),
              tally.mismatches.load());
  EXPECT_EQ(tally.mismatches.load(), 0);
  EXPECT_GT(tally.operations.load(), kThreads * 12L) << "every thread ran every operation";
}

}  // namespace
