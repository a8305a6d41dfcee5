// Queries inside queries, goals between steps, and queries on many threads.

#include <gmock/gmock.h>

#include <atomic>
#include <thread>

#include "../interpreter/interpreter_fixture.h"

namespace {

using ::testing::ElementsAre;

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
    EXPECT_TRUE(prolog.query(module, "n", {"[]"}) == false);
    EXPECT_THROW(prolog.query(module, "missing", {}), prolog::exception);
    EXPECT_EQ((*it)[0], seen.back()) << "the goals leave the query's bindings alone";
  }
  EXPECT_THAT(seen, ElementsAre("1", "2", "3"));
  EXPECT_TRUE(holds("findall(X, copied(X), [1, 2, 3])"));
}

TEST_F(QueryNestingTest, EightThreadsWalkQueriesAtOnce) {
  std::atomic<int> complete{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      prolog::CPrologEngine engine("");
      prolog::CInterpreter interpreter;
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
