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
    load("engine_atoms(N) :- garbage_collect_atoms, statistics(atoms, N).\n"
         "atoms_below(Limit) :- engine_atoms(N), atom_number(Limit, L), N < L.\n"
         "accept(_, _, _).\n");
  }

  long engine_atoms() {
    prolog::CQuery query("engine_atoms(N)", module);
    auto it = query.begin();
    return std::stol((*it)[0]);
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

  // The engine's atom count after atom garbage collection stays below
  // `limit`. A collection asked for while the engine's own collector is at
  // work may return before freeing anything, so it is asked for again.
  bool atoms_below(long limit) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      if (prolog.query(module, "atoms_below", {std::to_string(limit)})) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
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
  EXPECT_TRUE(atoms_below(before + 10000)) << "atoms before: " << before;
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

TEST_F(HandleCacheTest, ThreadsThatEndGiveBackWhatTheyCached) {
  const long atoms_before = engine_atoms();
  std::atomic<std::size_t> largest_cache{0};
  run_short_lived_threads(0, 10000, [&] {
    const std::size_t bytes = prolog::cached_handle_bytes();
    std::size_t seen = largest_cache.load();
    while (bytes > seen && !largest_cache.compare_exchange_weak(seen, bytes)) {
    }
  });
  // Three texts and one predicate take a few hundred bytes of tables.
  EXPECT_LE(largest_cache.load(), 4096u);
  // 30000 atoms if ended threads kept what they cached.
  EXPECT_TRUE(atoms_below(atoms_before + 5000)) << "atoms before: " << atoms_before;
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
