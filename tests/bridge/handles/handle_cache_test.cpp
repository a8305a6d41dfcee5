// The per-thread handle caches never change what a call does: predicates
// defined or redefined after the first call, modules made by other threads,
// atom garbage collection, and threads that come and go.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bridge/handles/handle_cache.h"
#include "support/interpreter_fixture.h"
#include "support/process_memory.h"

namespace {

class HandleCacheTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load("accept(_, _, _).\n"
         "pair(K, V) :- atom_concat(k_, N, K), atom_concat(v_, N, V).\n"
         // Atoms named as run_short_lived_threads names its texts.
         "thread_text_atoms(N) :- aggregate_all(count, (current_atom(A), thread_text(A)), N).\n"
         "thread_text(A) :- atom_codes(A, [C, 0'_, D|Ds]), memberchk(C, [0'x, 0'y, 0'z]),\n"
         "    forall(member(X, [D|Ds]), code_type(X, digit)).\n");
  }

  long count_of(const std::string& goal) {
    prolog::CGoalQuery query(goal, module);
    EXPECT_TRUE(query.once()) << goal;
    return std::stol(query["N"]);
  }

  // Collects atom garbage until a collection has run whole since this call
  // began. One asked for while another (the engine's own) is at work
  // returns at once, and the one at work may have begun before the atoms
  // to collect were given up; collections take turns, so the second to end
  // after this call began also began after it.
  void collect_atoms() {
    const long first = count_of("statistics(agc, N)");
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (count_of("statistics(agc, N)") < first + 2 &&
           std::chrono::steady_clock::now() < give_up) {
      ASSERT_TRUE(holds("garbage_collect_atoms"));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  long engine_atoms() {
    collect_atoms();
    return count_of("statistics(atoms, N)");
  }

  // Threads `first` to `first` + `count` - 1, 16 at a time, each attaching
  // an engine, calling accept/3 three times with three texts of its own
  // (cached from the second call on) and then calling `after_calls`.
  template <typename AfterCalls>
  void run_short_lived_threads(int first_thread, int count, AfterCalls after_calls) {
    constexpr int kConcurrent = 16;
    for (int first = first_thread; first < first_thread + count; first += kConcurrent) {
      std::vector<std::thread> batch;
      for (int t = first; t < first + kConcurrent; ++t) {
        batch.emplace_back([&, t] {
          prolog::CPrologEngine engine("");
          prolog::CInterpreter interpreter;
          const std::string n = std::to_string(t);
          for (int call = 0; call < 3; ++call) {
            interpreter.query(module, "accept", {"x_" + n, "y_" + n, "z_" + n});
          }
          after_calls();
        });
      }
      for (std::thread& thread : batch) thread.join();
    }
  }

};

TEST_F(HandleCacheTest, APredicateDefinedAfterTheFirstCallIsFound) {
  EXPECT_THROW(prolog.query(module, "late", {"x"}), prolog::exception);
  ASSERT_TRUE(prolog.assertz(module, "late", {"x"}));
  EXPECT_TRUE(prolog.query(module, "late", {"x"}));
  EXPECT_FALSE(prolog.query(module, "late", {"y"}));

  prolog::CQuery query("late(X)", module);
  auto it = query.begin();
  ASSERT_NE(it, query.end());
  EXPECT_EQ((*it)[0], "x");
}

TEST_F(HandleCacheTest, AnAbolishedAndRedefinedPredicateIsCalledAsItNowStands) {
  ASSERT_TRUE(prolog.assertz(module, "changing", {"old"}));
  ASSERT_TRUE(prolog.query(module, "changing", {"old"}));
  ASSERT_TRUE(holds("abolish(changing/1)"));
  EXPECT_THROW(prolog.query(module, "changing", {"old"}), prolog::exception);

  load("changing(new).\nchanging(newer).\n");
  EXPECT_FALSE(prolog.query(module, "changing", {"old"}));
  EXPECT_TRUE(prolog.query(module, "changing", {"newer"}));
  prolog::CQuery query("changing", 1, module);
  std::vector<std::string> seen;
  for (auto it = query.begin(); it != query.end(); ++it) seen.push_back((*it)[0]);
  EXPECT_THAT(seen, ::testing::ElementsAre("new", "newer"));
}

TEST_F(HandleCacheTest, AModuleMadeByOneThreadIsSeenByAnother) {
  const std::string shared = module + "_shared";
  // This thread names the module first, so its caches hold the handles.
  EXPECT_THROW(prolog.query(shared, "made_elsewhere", {"a"}), prolog::exception);

  bool asserted = false;
  std::thread other([&] {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter interpreter;
    asserted = interpreter.assertz(shared, "made_elsewhere", {"a"}) &&
               interpreter.assertz(module + "_other", "only_there", {"b"});
  });
  other.join();
  ASSERT_TRUE(asserted);

  EXPECT_TRUE(prolog.query(shared, "made_elsewhere", {"a"}));
  EXPECT_TRUE(prolog.query(module + "_other", "only_there", {"b"}));
  prolog::CQuery query("made_elsewhere(X)", shared);
  EXPECT_FALSE(query.empty());
}

// A temporary module is freed when it ends (in_temporary_module/3, or
// '$destroy_module'/1); a later call naming it finds a new, empty module of
// that name, not the freed one.
class DestroyedModuleTest : public HandleCacheTest {
 protected:
  // Calls into `name` the ways the library caches its handles.
  void call_into(const std::string& name) {
    ASSERT_TRUE(prolog.assertz(name, "fact", {"old"}));
    ASSERT_TRUE(prolog.query(name, "fact", {"old"}));
    prolog::CQuery query("fact(X)", name);
    ASSERT_FALSE(query.empty());
  }

  void expect_fresh(const std::string& name) {
    EXPECT_THROW(prolog.query(name, "fact", {"old"}), prolog::exception);
    {
      prolog::CQuery query("fact", 1, name);
      EXPECT_THROW(query.empty(), prolog::exception);
    }
    ASSERT_TRUE(prolog.assertz(name, "fact", {"new"}));
    EXPECT_FALSE(prolog.query(name, "fact", {"old"}));
    prolog::CGoalQuery query("fact(X)", name);
    ASSERT_TRUE(query.once());
    EXPECT_EQ(query["X"], "new");
  }
};

TEST_F(DestroyedModuleTest, ATemporaryModuleTheHostCalledIntoIsLookedUpAfresh) {
  std::string temporary;
  {
    prolog::CGoalQuery query("in_temporary_module(M, true, member(_, [1, 2]))", module);
    auto solution = query.begin();
    ASSERT_NE(solution, query.end());
    temporary = query["M"];
    call_into(temporary);
    while (solution != query.end()) ++solution;  // the module ends with the goal
  }
  expect_fresh(temporary);
}

TEST_F(DestroyedModuleTest, AModuleDestroyedByNameIsLookedUpAfresh) {
  const std::string ended = module + "_ended";
  ASSERT_TRUE(holds("set_module(" + ended + ":class(temporary))"));
  call_into(ended);
  prolog::CQuery made_before("fact(X)", ended);  // first stepped after
  ASSERT_TRUE(holds("'$destroy_module'(" + ended + ")"));
  expect_fresh(ended);
  auto solution = made_before.begin();
  ASSERT_NE(solution, made_before.end());
  EXPECT_EQ((*solution)[0], "new");
}

// A goal query keeps its module's handles between runs: opened directly
// (a predicate of the module) or through call/1 (a foreign one).
TEST_F(DestroyedModuleTest, AGoalQueryRunAgainAfterItsModuleWasDestroyedRunsInTheNewOne) {
  const struct {
    const char* goal;
    const char* old_answer;
    const char* new_answer;
  } goals[] = {
      {"fact(X)", "old", "new"},
      {"findall(F, fact(F), X)", "[old]", "[new]"},
  };
  int round = 0;
  for (const auto& goal : goals) {
    SCOPED_TRACE(goal.goal);
    const std::string ended = module + "_rerun" + std::to_string(++round);
    ASSERT_TRUE(holds("set_module(" + ended + ":class(temporary))"));
    call_into(ended);
    prolog::CGoalQuery query(goal.goal, ended);
    ASSERT_TRUE(query.once());
    EXPECT_EQ(query["X"], goal.old_answer);
    ASSERT_TRUE(holds("'$destroy_module'(" + ended + ")"));

    ASSERT_TRUE(prolog.assertz(ended, "fact", {"new"}));
    ASSERT_TRUE(query.once());
    EXPECT_EQ(query["X"], goal.new_answer);
  }
}

TEST_F(HandleCacheTest, CachedAtomsSurviveAtomGarbageCollection) {
  // A string, so that the clause holds no atom of that name.
  load("cached_intact(A) :- atom_string(A, S), S == \"cached_atom_survives\".\n");
  // The atom exists only in the cache: the call's frame is gone.
  ASSERT_TRUE(prolog.query(module, "cached_intact", {"cached_atom_survives"}));
  // The engine shields the atom a thread gave up last from collection.
  ASSERT_FALSE(prolog.query(module, "cached_intact", {"any_other_atom"}));
  ASSERT_TRUE(holds("garbage_collect_atoms"));
  // Atoms made now would take the slot of one that was freed.
  ASSERT_TRUE(holds("forall(between(1, 20000, N), atom_concat(filler_, N, _))"));
  ASSERT_TRUE(holds("garbage_collect_atoms"));
  EXPECT_TRUE(prolog.query(module, "cached_intact", {"cached_atom_survives"}));
}

TEST_F(HandleCacheTest, OneThreadsCacheStaysBoundedOverDistinctTexts) {
  const long before = engine_atoms();
  for (int i = 0; i < 50000; ++i) {
    const std::string n = std::to_string(i);
    ASSERT_TRUE(prolog.query(module, "accept", {"a_" + n, "b_" + n, "c_" + n}));
  }
  EXPECT_LE(prolog::cached_atom_count(), 4096u);
  EXPECT_LT(engine_atoms(), before + 10000);
}

TEST_F(HandleCacheTest, ACacheGrowsToTheTextsAThreadRepeatsAndStaysBounded) {
  // A thread of its own, whose tables start empty and small.
  std::thread([this] {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter interpreter;
    // A working set far larger than the tables a thread starts with, met
    // three times over: from the second round on its texts are cached.
    constexpr int kWorkingSet = 700;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < kWorkingSet; ++i) {
        const std::string n = std::to_string(i);
        ASSERT_TRUE(interpreter.query(module, "accept", {"p_" + n, "q_" + n, "r_" + n}));
      }
    }
    EXPECT_GE(prolog::cached_atom_count(), 1900u);
    // Distinct texts without end: the tables stop at their bounds.
    for (int i = 0; i < 40000; ++i) {
      const std::string n = std::to_string(i);
      for (int again = 0; again < 2; ++again) {
        ASSERT_TRUE(interpreter.query(module, "accept", {"s_" + n, "t_" + n, "u_" + n}));
      }
    }
    EXPECT_LE(prolog::cached_atom_count(), 4096u);
    EXPECT_LE(prolog::cached_handle_bytes(), 400u * 1024);
  }).join();
}

TEST_F(HandleCacheTest, ArgumentsThatChangeFromCallToCallAreTheAtomsOfTheirTexts) {
  // A thread of its own, whose atom table starts small and is regrown (its
  // atoms move) while the same argument places take text after text, of
  // the same length as the one before and the same as it.
  std::thread([this] {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter interpreter;
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 300; ++i) {
        const std::string n = std::to_string(i);
        const std::string next = std::to_string(i + 1);
        ASSERT_TRUE(interpreter.query(module, "pair", {"k_" + n, "v_" + n})) << n;
        ASSERT_TRUE(interpreter.query(module, "pair", {"k_" + n, "v_" + n})) << n;
        ASSERT_FALSE(interpreter.query(module, "pair", {"k_" + n, "v_" + next})) << n;
        ASSERT_FALSE(interpreter.query(module, "pair", {"k_" + next, "v_" + n})) << n;
      }
    }
  }).join();
}

TEST_F(HandleCacheTest, ThreadsThatEndGiveBackWhatTheyCached) {
  std::atomic<std::size_t> largest_cache{0};
  run_short_lived_threads(0, 10000, [&] {
    const std::size_t bytes = prolog::cached_handle_bytes();
    std::size_t seen = largest_cache.load();
    while (bytes > seen && !largest_cache.compare_exchange_weak(seen, bytes)) {
    }
  });
  // Three texts and one predicate take a few hundred bytes of tables.
  EXPECT_LE(largest_cache.load(), 4096u);
  // Each thread cached its three texts; none of the 30000 atoms is left.
  collect_atoms();
  EXPECT_EQ(count_of("thread_text_atoms(N)"), 0);
}

TEST_F(HandleCacheTest, ShortLivedThreadsKeepResidentMemoryBounded) {
  // The first threads settle the allocator's per-thread arenas.
  run_short_lived_threads(0, 500, [] {});
  const long before = prolog_test::resident_kilobytes();
  run_short_lived_threads(500, 9500, [] {});
  const long grown = prolog_test::resident_kilobytes() - before;
  EXPECT_LE(grown, 4096) << "resident KiB grew by " << grown;
}

}  // namespace
