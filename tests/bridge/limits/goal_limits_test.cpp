// Time limits on goals and interrupts from another thread.

#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::HasSubstr;
using std::chrono::milliseconds;

const char kSpinning[] =
    "spin :- spin.\n"
    "spin(_) :- spin.\n"
    "stubborn :- catch(spin, _, stubborn).\n"
    "later(1).\n"
    "later(2) :- spin.\n"
    "later(3).\n"
    "count(N) :- between(1, N, _), fail.\n"
    "count(_).\n"
    "flagged(yes).\n";

// What `call` ends with: the message of its prolog::exception, or how it
// ended otherwise.
std::string outcome(const std::function<bool()>& call) {
  try {
    return call() ? "true" : "false";
  } catch (const prolog::exception& error) {
    return error.what();
  }
}

class GoalLimitsTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load(kSpinning);
  }

  // The engine, the thread and the database after a stopped goal.
  void expect_usable() {
    EXPECT_TRUE(prolog.assertz(module, "fact", {"after"}));
    EXPECT_TRUE(prolog.query(module, "fact", {"after"}));
    EXPECT_TRUE(holds("count(100000)"));
    prolog::CQuery later("later(X)", module);
    EXPECT_FALSE(later.empty());
  }
};

TEST_F(GoalLimitsTest, TheLimitStopsEveryKindOfRunawayGoal) {
  prolog.set_time_limit(milliseconds(150));
  EXPECT_EQ(prolog.time_limit(), milliseconds(150));
  const std::pair<const char*, const char*> cases[] = {
      {"spin", "Time limit exceeded"},
      {"(repeat, fail)", "Time limit exceeded"},
      {"(between(1, inf, _), fail)", "Time limit exceeded"},
      {"sleep(60)", "Time limit exceeded"},
      {"(length(L, N), N < 0)", "Time limit exceeded"},
      // Catching the limit's exception does not keep the goal running.
      {"stubborn", "Execution Aborted"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(outcome([&] { return holds(c.first); }), HasSubstr(c.second)) << c.first;
  }
  EXPECT_EQ(outcome([&] { return holds("count(1000)"); }), "true") << "quick goals are untouched";
  prolog.set_time_limit(milliseconds(0));
  EXPECT_EQ(prolog.time_limit(), milliseconds(0));
  expect_usable();
}

TEST_F(GoalLimitsTest, ALimitSetBeforeTheThreadHasAnEngineGivesTheSameMessage) {
  std::string message;
  std::thread worker([&] {
    prolog::CInterpreter own;
    own.set_time_limit(milliseconds(100));
    prolog::CPrologEngine engine("");
    message = outcome([&] { return own.query(module, "spin", {}); });
  });
  worker.join();
  EXPECT_THAT(message, HasSubstr("Time limit exceeded"));
}

TEST_F(GoalLimitsTest, EveryOperationOfTheInterpreterIsLimited) {
  prolog.set_time_limit(milliseconds(100));
  EXPECT_THAT(outcome([&] { return prolog.query(module, "spin", {}); }),
              HasSubstr("Time limit exceeded"));
  EXPECT_THAT(outcome([&] { return prolog.query(module, "spin", {"x"}); }),
              HasSubstr("Time limit exceeded"));
  // Another interpreter has a limit of its own.
  prolog::CInterpreter unlimited;
  EXPECT_EQ(unlimited.time_limit(), milliseconds(0));
  EXPECT_TRUE(unlimited.query(module, "flagged", {"yes"}));
  expect_usable();
}

TEST_F(GoalLimitsTest, TheLimitOfAQueryHoldsForEachStep) {
  // Long enough that the quick first step stays inside it on a busy machine.
  const milliseconds limit(400);
  for (int kind = 0; kind < 2; ++kind) {
    std::unique_ptr<prolog::CQuery> plain;
    std::unique_ptr<prolog::CGoalQuery> goal;
    prolog::CQuery::iterator it;
    if (kind == 0) {
      plain.reset(new prolog::CQuery("later(X)", module));
      plain->set_time_limit(limit);
      EXPECT_EQ(plain->time_limit(), limit);
      it = plain->begin();
    } else {
      goal.reset(new prolog::CGoalQuery("later(X)", module));
      goal->set_time_limit(limit);
      EXPECT_EQ(goal->time_limit(), limit);
      it = goal->begin();
    }
    EXPECT_EQ((*it)[0], "1") << "the first step is quick";
    EXPECT_THAT(outcome([&] {
                  ++it;
                  return true;
                }),
                HasSubstr("Time limit exceeded"))
        << kind;
  }
  expect_usable();
}

TEST_F(GoalLimitsTest, AnotherThreadInterruptsARunningCall) {
  prolog::CInterruptHandle handle;
  EXPECT_FALSE(handle.interrupt()) << "no call is running";
  EXPECT_EQ(outcome([&] { return holds("count(1000)"); }), "true")
      << "an interrupt without a running call affects no later call";

  const auto interrupt_soon = [](prolog::CInterruptHandle watched) {
    return std::thread([watched] {
      // Until the call is running.
      while (!watched.interrupt()) std::this_thread::sleep_for(milliseconds(10));
    });
  };
  // The query stands on its first solution before the watchdog starts, so
  // that the step is the one call there is to interrupt.
  prolog::CGoalQuery query("later(X)", module);
  auto it = query.begin();
  const std::function<bool()> calls[] = {
      [&] { return holds("spin"); },
      [&] { return holds("sleep(60)"); },
      [&] { return holds("stubborn"); },
      [&] {
        ++it;
        return true;
      },
  };
  for (const auto& call : calls) {
    std::thread watchdog = interrupt_soon(handle);
    EXPECT_THAT(outcome(call), HasSubstr("Execution Aborted"));
    watchdog.join();
  }
  expect_usable();
}

TEST_F(GoalLimitsTest, EachThreadIsInterruptedAlone) {
  // A worker spins until interrupted; this thread goes on working meanwhile.
  std::promise<prolog::CInterruptHandle> handed;
  std::string worker_outcome;
  std::thread worker([&] {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter own;
    handed.set_value(prolog::CInterruptHandle());
    worker_outcome = outcome([&] { return own.query(module, "spin", {}); });
    EXPECT_TRUE(own.query(module, "flagged", {"yes"}));
  });
  prolog::CInterruptHandle worker_calls = handed.get_future().get();
  EXPECT_TRUE(holds("count(100000)"));
  while (!worker_calls.interrupt()) std::this_thread::sleep_for(milliseconds(10));
  worker.join();
  EXPECT_THAT(worker_outcome, HasSubstr("Execution Aborted"));
  EXPECT_FALSE(worker_calls.interrupt()) << "its thread has ended";
  expect_usable();
}

}  // namespace
