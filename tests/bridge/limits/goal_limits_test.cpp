// Time limits on goals and interrupts from another thread.

#include <gmock/gmock.h>

#include <SWI-Prolog.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/child_process.h"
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

// A pipe whose write end stays open and silent: a read of it waits.
class SilentPipe {
 public:
  SilentPipe() {
    if (::pipe(ends_) != 0) ends_[0] = ends_[1] = -1;
  }
  ~SilentPipe() {
    for (int end : ends_) {
      if (end >= 0) ::close(end);
    }
  }
  SilentPipe(const SilentPipe&) = delete;
  SilentPipe& operator=(const SilentPipe&) = delete;

  // A goal that opens the read end as a Prolog stream and reads a term.
  // (Opening reads nothing, so that the wait is the read's.)
  std::string read_goal() const {
    return "open('/proc/self/fd/" + std::to_string(ends_[0]) +
           "', read, S, [bom(false)]), call_cleanup(read_term(S, _, []), close(S))";
  }

 private:
  int ends_[2];
};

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
  const SilentPipe pipe;
  const std::pair<std::string, const char*> cases[] = {
      {"spin", "Time limit exceeded"},
      {"(repeat, fail)", "Time limit exceeded"},
      {"(between(1, inf, _), fail)", "Time limit exceeded"},
      {"sleep(60)", "Time limit exceeded"},
      {pipe.read_goal(), "Time limit exceeded"},
      {"thread_get_message(never_sent)", "Time limit exceeded"},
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
  const SilentPipe pipe;
  const std::function<bool()> calls[] = {
      [&] { return holds("spin"); },
      [&] { return holds("sleep(60)"); },
      [&] { return holds(pipe.read_goal()); },
      [&] { return holds("thread_get_message(never_sent)"); },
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

// A host's foreign predicate that waits as the engine's sleep/1 does
// (nanosleep, the engine's signals handled whenever a signal ends it
// early), but only once the stop request's wake-up has come and gone: until
// then it runs on without a safe point (a sleep that resumes after a
// signal), as the engine may between its last check and a wait on a loaded
// machine. It records whether it ran and whether its wait was ended by the
// stop or ran out.
std::atomic<bool> g_entered{false};
std::atomic<bool> g_request_made{false};
std::atomic<bool> g_wait_stopped{false};

foreign_t wait_after_the_wake_up() {
  g_entered = true;
  while (!g_request_made) std::this_thread::sleep_for(milliseconds(1));
  std::this_thread::sleep_for(milliseconds(50));
  timespec left{3, 0};
  // Ended early by a signal (its errno is EINTR, unless a signal handler
  // changed it, as under the sanitizers).
  while (nanosleep(&left, &left) == -1) {
    if (PL_handle_signals() < 0) {
      g_wait_stopped = true;
      return FALSE;
    }
  }
  return TRUE;
}

// The engine took the one wake-up a request sent before the wait began, so
// the wait ran its whole course (sleep(60) once did, on a loaded machine).
TEST_F(GoalLimitsTest, AStopWhoseWakeUpCameBeforeTheWaitStillEndsIt) {
  ASSERT_TRUE(PL_register_foreign_in_module(
      module.c_str(), "wait_after_the_wake_up", 0,
      reinterpret_cast<pl_function_t>(wait_after_the_wake_up), 0));
  prolog::CInterruptHandle handle;
  const struct {
    milliseconds limit;  // zero: stopped by the handle
    const char* message;
  } cases[] = {{milliseconds(0), "Execution Aborted"}, {milliseconds(100), "Time limit exceeded"}};
  for (const auto& c : cases) {
    // A limit that passes before the predicate is called stops the call at
    // that call: the round is run again.
    for (int round = 0; round < 5; ++round) {
      g_entered = false;
      g_request_made = false;
      g_wait_stopped = false;
      std::thread requester([&] {
        if (c.limit.count() == 0) {
          while (!g_entered) std::this_thread::sleep_for(milliseconds(1));
          while (!handle.interrupt()) std::this_thread::sleep_for(milliseconds(1));
        } else {
          std::this_thread::sleep_for(c.limit + milliseconds(100));
        }
        g_request_made = true;
      });
      prolog.set_time_limit(c.limit);
      EXPECT_THAT(outcome([&] { return prolog.query(module, "wait_after_the_wake_up", {}); }),
                  HasSubstr(c.message));
      requester.join();
      if (g_entered) break;
    }
    EXPECT_TRUE(g_entered) << c.message << ": the stop came before the wait every time";
    EXPECT_TRUE(g_wait_stopped) << c.message << ": the wait ran its whole course";
  }
  prolog.set_time_limit(milliseconds(0));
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

// Limits too long for the clock to count from now (now + limit overflowed,
// and the call stopped at once) are no limit in practice.
TEST_F(GoalLimitsTest, ALimitBeyondTheClockIsNoLimit) {
  const milliseconds beyond[] = {
      std::chrono::duration_cast<milliseconds>(std::chrono::hours(24 * 366 * 300)),
      milliseconds::max(),
      milliseconds(LLONG_MAX / 1000000 + 1),
  };
  // Long enough (tens of milliseconds) for the timer to act on a deadline
  // in the past.
  const char kWork[] = "count(2000000)";
  for (const milliseconds limit : beyond) {
    prolog.set_time_limit(limit);
    EXPECT_EQ(outcome([&] { return holds(kWork); }), "true") << limit.count();
    prolog::CGoalQuery query(kWork, module);
    query.set_time_limit(limit);
    EXPECT_EQ(outcome([&] { return query.once(); }), "true") << limit.count();
  }
  // The timer keeps its other calls' limits meanwhile.
  prolog.set_time_limit(milliseconds(100));
  EXPECT_THAT(outcome([&] { return holds("spin"); }), HasSubstr("Time limit exceeded"));
}

// A host's foreign predicate that runs a goal of its own through the
// library, without a limit, and carries on whatever that goal ends with.
std::string g_inner_module;

foreign_t run_inner_spin() {
  try {
    prolog::CGoalQuery("spin", g_inner_module).once();
  } catch (const prolog::exception&) {
  }
  return TRUE;
}

// The inner call's watch once replaced the outer one: the outer deadline
// never reached the inner spin (the call hung), and an interrupt stopped
// only the inner call, after which the outer one returned true.
TEST_F(GoalLimitsTest, TheOuterLimitAndInterruptHoldAcrossNestedCalls) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  g_inner_module = module;
  ASSERT_TRUE(PL_register_foreign_in_module(module.c_str(), "host_spin", 0,
                                            reinterpret_cast<pl_function_t>(run_inner_spin), 0));
  load("outer :- host_spin, count(10).\n");

  prolog.set_time_limit(milliseconds(300));
  EXPECT_THAT(outcome([&] { return prolog.query(module, "outer", {}); }),
              HasSubstr("Time limit exceeded"));
  prolog::CGoalQuery limited("outer", module);
  limited.set_time_limit(milliseconds(300));
  EXPECT_THAT(outcome([&] { return limited.once(); }), HasSubstr("Time limit exceeded"));
  prolog.set_time_limit(milliseconds(0));

  prolog::CInterruptHandle handle;
  std::thread watchdog([handle] {
    std::this_thread::sleep_for(milliseconds(200));
    while (!handle.interrupt()) std::this_thread::sleep_for(milliseconds(10));
  });
  EXPECT_THAT(outcome([&] { return prolog.query(module, "outer", {}); }),
              HasSubstr("Execution Aborted"));
  watchdog.join();
  expect_usable();
}

// The engine's with_mutex/2, its wait for a mutex held elsewhere stopped by
// the limit, ran the goal all the same, without the mutex, and returned
// true.
TEST_F(GoalLimitsTest, AWaitForAMutexEndsWithTheLimitAndNeverRunsTheGoalWithoutIt) {
  load(":- dynamic ran/0.\n"
       "hold(Owner) :- with_mutex(held, (thread_send_message(Owner, locked), sleep(1))).\n"
       "start_holder :- thread_self(Me), thread_create(hold(Me), _, [detached(true)]),\n"
       "    thread_get_message(locked).\n"
       "nested :- with_mutex(held, with_mutex(held, assertz(ran))).\n"
       "raising :- catch(with_mutex(held, throw(oops)), oops, true).\n"
       "free_elsewhere :- thread_create(with_mutex(held, true), Id), thread_join(Id, true).\n");
  ASSERT_TRUE(holds("start_holder"));
  prolog.set_time_limit(milliseconds(300));
  EXPECT_THAT(outcome([&] { return holds("with_mutex(held, assertz(ran))"); }),
              HasSubstr("Time limit exceeded"));
  prolog.set_time_limit(milliseconds(0));
  EXPECT_TRUE(holds("with_mutex(held, \\+ ran)")) << "the goal ran without the mutex";
  // Uncontended, nested, failing and raising goals keep the engine's meaning,
  // and the mutex is free again after each.
  EXPECT_TRUE(holds("nested"));
  EXPECT_TRUE(holds("ran"));
  EXPECT_FALSE(holds("with_mutex(held, fail)"));
  EXPECT_TRUE(holds("raising"));
  EXPECT_TRUE(holds("free_elsewhere"));
}

// The engine runs these goals with its signals held off, and a time limit
// never reached one that looped: the call hung.
TEST_F(GoalLimitsTest, ALimitEndsTheGoalsTheEngineRunsWithoutSignals) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  load(":- dynamic cleaned/0.\n");
  prolog.set_time_limit(milliseconds(300));
  const char* const loops[] = {
      "setup_call_cleanup(true, true, (repeat, fail))",
      "setup_call_cleanup((repeat, fail), true, true)",
      "setup_call_cleanup(true, fail, (repeat, fail))",
      "call_cleanup(true, (repeat, fail))",
      "call_cleanup(true, _, (repeat, fail))",
      "sig_atomic((repeat, fail))",
  };
  for (const char* goal : loops) {
    EXPECT_THAT(outcome([&] { return holds(goal); }), HasSubstr("Time limit exceeded")) << goal;
  }
  prolog::CGoalQuery query("setup_call_cleanup(true, true, (repeat, fail))", module);
  query.set_time_limit(milliseconds(300));
  EXPECT_THAT(outcome([&] { return query.once(); }), HasSubstr("Time limit exceeded"));
  // Clean-up handlers that end run as before, with a limit and without.
  EXPECT_TRUE(holds("setup_call_cleanup(true, true, assertz(cleaned))"));
  prolog.set_time_limit(milliseconds(0));
  EXPECT_TRUE(holds("setup_call_cleanup(true, fail, retract(cleaned)) ; \\+ cleaned"));
  EXPECT_TRUE(holds("sig_atomic(count(100000))"));
  expect_usable();
}

}  // namespace
