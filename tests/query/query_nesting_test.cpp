// Queries inside queries, goals between steps, and queries on many threads.

#include <gmock/gmock.h>

#include <atomic>
#include <memory>
#include <thread>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::ElementsAre;

// Opens queries while others are still open on the same engine, runs goals between steps and uses
// queries from several threads. SetUp loads three facts n/1 and the rule pair/2, which joins n
// with itself for 3 x 3 = 9 solutions. Queries on one thread behave as a stack: the innermost one
// steps, a step of an outer one is refused, and ending an outer one first also ends those opened
// inside it.
class QueryNestingTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load("n(1). n(2). n(3).\n"
         "pair(X, Y) :- n(X), n(Y).\n");
  }
};

TEST_F(QueryNestingTest, AQueryOpenedInsideAnotherOneNests) {
  std::vector<std::string> seen;
  prolog::CQuery outer("n(X)", module);
  for (auto i = outer.begin(); i != outer.end(); ++i) {
    // Each outer solution gets a fresh inner query. It is destroyed at the end of the body, before
    // ++i, so the outer query is the innermost again when it steps.
    prolog::CQuery inner("n(Y)", module);
    for (auto j = inner.begin(); j != inner.end(); ++j) seen.push_back((*i)[0] + (*j)[0]);
  }
  EXPECT_THAT(seen, ElementsAre("11", "12", "13", "21", "22", "23", "31", "32", "33"));
}

TEST_F(QueryNestingTest, GoalsRunBetweenTwoSteps) {
  prolog::CQuery query("n(X)", module);
  std::vector<std::string> seen;
  for (auto it = query.begin(); it != query.end(); ++it) {
    seen.push_back((*it)[0]);
    EXPECT_TRUE(prolog.assertz(module, "copied", {(*it)[0]}));
    // No fact matches n([]), so this goal fails, while the next one throws because missing/0 is
    // undefined. Neither way of ending may disturb the open query.
    EXPECT_TRUE(prolog.query(module, "n", {"[]"}) == false);
    EXPECT_THROW(prolog.query(module, "missing", {}), prolog::exception);
    EXPECT_EQ((*it)[0], seen.back()) << "the goals leave the query's bindings alone";
  }
  EXPECT_THAT(seen, ElementsAre("1", "2", "3"));
  EXPECT_TRUE(holds("findall(X, copied(X), [1, 2, 3])"));
}

// The engine aborts the process on queries used out of order; the library
// refuses instead.
TEST_F(QueryNestingTest, SteppingAQueryWhileALaterOneIsOpenIsRefused) {
  prolog::CQuery outer("n(X)", module);
  auto o = outer.begin();
  {
    prolog::CQuery inner("n(Y)", module);
    auto i = inner.begin();
    EXPECT_THROW(++o, prolog::exception);
    // The refused step moved nothing: o still stands on solution 1, so the ++o after the block
    // gives 2.
    EXPECT_TRUE(o != outer.end());
    ++i;
    EXPECT_EQ((*i)[0], "2");
  }
  ++o;
  EXPECT_EQ((*o)[0], "2") << "once the inner query is gone the outer one goes on";
}

TEST_F(QueryNestingTest, DestroyingAQueryFirstEndsTheQueriesOpenedInsideIt) {
  auto outer = std::make_unique<prolog::CQuery>("n(X)", module);
  auto o = outer->begin();
  prolog::CQuery inner("n(Y)", module);
  auto i = inner.begin();
  outer.reset();
  EXPECT_THROW(++i, prolog::exception);
  // Reading an iterator of an ended query is a std::logic_error, while stepping it or calling
  // begin() gives a prolog::exception.
  EXPECT_THROW(*i, std::logic_error);
  EXPECT_THROW(inner.begin(), prolog::exception);
  prolog::CQuery after("n(X)", module);
  EXPECT_FALSE(after.empty()) << "the thread goes on";
  EXPECT_TRUE(prolog.query(module, "n", {"[]"}) == false);
}

TEST_F(QueryNestingTest, CuttingAQueryFirstEndsTheQueriesOpenedInsideIt) {
  prolog::CQuery outer("n(X)", module);
  auto o = outer.begin();
  prolog::CQuery inner("n(Y)", module);
  auto i = inner.begin();
  outer.cut();
  EXPECT_EQ((*o)[0], "1") << "the cut query keeps its bindings";
  EXPECT_THROW(++i, prolog::exception);
}

TEST_F(QueryNestingTest, AQueryStepsOnlyOnItsOwnThread) {
  prolog::CQuery query("n(X)", module);
  bool refused = false;
  std::thread other([&] {
    // With an engine attached here, the refusal comes from the query belonging to another thread,
    // not from this thread lacking an engine.
    prolog::CPrologEngine engine("");
    try {
      query.begin();
    } catch (const prolog::exception&) {
      refused = true;
    }
  });
  other.join();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(query.empty()) << "its own thread still steps it";
}

TEST_F(QueryNestingTest, AThreadWithoutAnEngineIsRefused) {
  int refused = 0;
  std::thread unattached([&] {
    try {
      prolog.query(module, "n", {"1"});
    } catch (const prolog::exception& error) {
      // The bool adds 1 if the message names the absent engine, so the total of 2 needs that text
      // here and a throw from the constructor below.
      refused += std::string(error.what()).find("no Prolog engine") != std::string::npos;
    }
    try {
      prolog::CQuery query("n(X)", module);
    } catch (const prolog::exception&) {
      ++refused;
    }
  });
  unattached.join();
  EXPECT_EQ(refused, 2);
}

TEST_F(QueryNestingTest, EightThreadsWalkQueriesAtOnce) {
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      prolog::CPrologEngine engine("");
      prolog::CInterpreter interpreter;
      // A module for each thread keeps the mine/1 facts apart; 200 rounds of one assertz each then
      // give exactly 200 solutions.
      const std::string own = module + "_thread" + std::to_string(t);
      bool ok = true;
      for (int round = 0; round < 200 && ok; ++round) {
        ok = interpreter.assertz(own, "mine", {std::to_string(round)});
        prolog::CQuery query("pair(X, Y)", module);
        int count = 0;
        for (auto it = query.begin(); it != query.end(); ++it) {
          ok = ok && (*it)[0].size() == 1 && (*it)[1].size() == 1;
          ++count;
        }
        ok = ok && count == 9;
      }
      prolog::CQuery mine("mine(X)", own);
      int count = 0;
      for (auto it = mine.begin(); it != mine.end(); ++it) ++count;
      if (ok && count == 200) ++complete;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(complete, 8);
}

}  // namespace
