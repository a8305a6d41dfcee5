// What a host can pass to queries without ending its process or getting a
// query other than the one it named.

#include <SWI-Prolog.h>
#include <gmock/gmock.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "support/child_process.h"
#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

using ::testing::HasSubstr;
using prolog::CTerms;

class QueryHardeningTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load("p(1). p(2).\n"
         "q(a).\n"
         "wide(A) :- atom_codes(A, [0x3b1, 0x3b2]).\n");
  }
};

TEST_F(QueryHardeningTest, AnArityNoPredicateCanHaveIsRefused) {
  EXPECT_THAT(prolog_test::thrown_message<PlDomainError>([&] { prolog::CQuery("p", -1, module); }),
              HasSubstr("not_less_than_zero"));
  EXPECT_THAT(prolog_test::thrown_message<PlException>([&] { prolog::CQuery("p", 1025, module); }),
              HasSubstr("max_procedure_arity"));
  EXPECT_THAT(prolog_test::thrown_message<PlException>([&] { prolog::CQuery("p", 1 << 30, module); }),
              HasSubstr("max_procedure_arity"));
  std::string wide = "p(";
  for (int i = 0; i < 5000; ++i) wide += i == 0 ? "_" : ",_";
  EXPECT_THAT(prolog_test::thrown_message<PlException>([&] { prolog::CQuery(wide + ")", module); }),
              HasSubstr("max_procedure_arity"));
  prolog::CQuery largest("p", 1024, module);  // exists as a predicate name, without clauses
  EXPECT_THROW(largest.begin(), prolog::exception);
}

TEST_F(QueryHardeningTest, AGoalTextMustBeExactlyOneTerm) {
  for (const char* goal : {"p(X). q(Y)", "p(X). q(Y).", "p(X) q(Y)"}) {
    EXPECT_THROW(prolog::CQuery(goal, module), PlException) << goal;
  }
  EXPECT_THAT(prolog_test::thrown_message<PlDomainError>([&] { prolog::CQuery("p(X). q(Y)", module); }),
              HasSubstr("single_term"));
  // Brackets that reach outside the text are no way round it.
  for (const char* goal : {"p(X))), '$single'((q(Y)", "p(X)) + ((q(Y)", "p(X)) :- (('$single'(q"}) {
    EXPECT_THROW(prolog::CQuery(goal, module), PlException) << goal;
  }
  prolog::CQuery one("p(X) % a comment\n", module);
  EXPECT_FALSE(one.empty());
  EXPECT_THROW(prolog::CGoalQuery("p(X). q(Y)", module), PlDomainError);
  prolog::CGoalQuery goal("p(X), X > 1", module);
  EXPECT_TRUE(goal.once());
}

TEST_F(QueryHardeningTest, AnEarlierQuerySteppedAfterALaterOneEndedRuns) {
  prolog::CQuery earlier("p(X)", module);
  prolog::CQuery later("q(X)", module);
  int later_solutions = 0;
  for (auto it = later.begin(); it != later.end(); ++it) ++later_solutions;
  EXPECT_EQ(later_solutions, 1);
  std::vector<std::string> seen;
  for (auto it = earlier.begin(); it != earlier.end(); ++it) seen.push_back((*it)[0]);
  EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));
}

TEST_F(QueryHardeningTest, AnEarlierQueryWaitsWhileALaterOneIsOpen) {
  prolog::CQuery earlier("p(X)", module);
  prolog::CQuery later("p(X)", module);
  auto it = later.begin();
  try {
    earlier.begin();
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("still open"));
  }
  EXPECT_EQ((*it)[0], "1") << "the later query is untouched";
}

TEST_F(QueryHardeningTest, ASolutionWithoutLatin1TextGivesAMessage) {
  prolog::CQuery query("wide(A)", module);
  auto it = query.begin();
  const std::string message = prolog_test::thrown_message<PlTypeError>([&] { (*it)[0]; });
  EXPECT_THAT(message, HasSubstr("Type error"));
  EXPECT_THAT(message, HasSubstr("text"));
}

// The engine's writer gives up on a term nested more deeply than its C
// stack allows. That error reached the host as a type error whose culprit
// was the term itself, which nothing can write either: a host that wrote
// the error in its catch block got a second exception there.
TEST_F(QueryHardeningTest, ATermTooDeepToWriteGivesTheEnginesError) {
  prolog::CGoalQuery deep(
      "numlist(1, 200000, L), foldl([_, A, f(A)]>>true, L, a, F), foldl([_, B, [B]]>>true, L, a, N)",
      module);
  ASSERT_TRUE(deep.once());
  EXPECT_EQ(deep["F"], "a");  // its leaves need no writer
  // The error term itself, not a message made from it.
  const auto raised = [](const std::function<void()>& read) -> std::string {
    try {
      read();
    } catch (PlException& error) {
      PlTerm& term = error;
      return static_cast<char*>(term);
    }
    return "no exception";
  };
  const int f = deep.variable("F");
  EXPECT_THAT(raised([&] { deep.variables().quoted(f); }), HasSubstr("resource_error(c_stack)"));
  EXPECT_THAT(raised([&] { deep["N"]; }), HasSubstr("resource_error(c_stack)"));
  EXPECT_TRUE(holds("true"));
}

// A host that makes queries outside any frame of its own kept a term
// reference and the error's term for every failed construction.
TEST_F(QueryHardeningTest, FailedConstructionsLeaveAtMostOneErrorBehind) {
  const std::pair<const char*, const char*> cases[] = {
      {"f(", "Syntax error"}, {"7", "compound"}, {"p(X). q(Y)", "single_term"}};
  for (const auto& c : cases) {
    EXPECT_THROW(prolog::CQuery(c.first, module), PlException);
    const term_t first_free = PL_new_term_ref();
    for (int i = 0; i < 1000; ++i) {
      try {
        prolog::CQuery query(c.first, module);
      } catch (const PlException& error) {
        // The term of the last one stays readable.
        if (i == 999) {
          EXPECT_THAT(static_cast<char*>(error), HasSubstr(c.second)) << c.first;
        }
      }
    }
    const term_t next_free = PL_new_term_ref();
    EXPECT_LE(next_free, first_free + 2) << c.first << ": term references were left behind";
  }
  EXPECT_THROW(prolog::CQuery("p", -1, module), PlDomainError);
  prolog::CQuery still_works("p(X)", module);
  EXPECT_FALSE(still_works.empty());
}

}  // namespace

namespace {

// A query that outlives its thread's engine (a host's mistake) is refused,
// and destroying it touches nothing of the engine attached after it.
TEST_F(QueryHardeningTest, AQueryOutlivingItsThreadsEngineIsRefusedNotStepped) {
  load("item(1). item(2).\n");
  bool refused = false;
  bool later_query_works = false;
  std::thread worker([&] {
    std::unique_ptr<prolog::CQuery> query;
    {
      prolog::CPrologEngine first("");
      query.reset(new prolog::CQuery("item(X)", module));
    }
    prolog::CPrologEngine second("");
    try {
      query->begin();
    } catch (const prolog::exception&) {
      refused = true;
    }
    query.reset();
    prolog::CQuery again("item(X)", module);
    later_query_works = !again.empty();
  });
  worker.join();
  EXPECT_TRUE(refused);
  EXPECT_TRUE(later_query_works);
}

// A solution's terms read on another engine than their own (another
// thread's, or a new one on their own thread) crashed the process in the
// text writer or gave that engine's variable as the value.
TEST_F(QueryHardeningTest, TermsAreReadOnlyOnTheEngineTheyBelongTo) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  load("pair(X, Y) :- X = f(1, \"text\", [a, b]), Y = 2.\n");
  prolog::CGoalQuery query("pair(X, Y)", module);
  ASSERT_TRUE(query.once());
  const CTerms& values = query.variables();
  const std::function<void()> reads[] = {
      [&] { query["X"]; },        [&] { values[0]; },         [&] { values.quoted(0); },
      [&] { values.kind(1); },    [&] { values.integer(1); }, [&] { values.floating(1); },
  };
  std::thread other([&] {
    prolog::CPrologEngine engine;
    // Terms of this thread's own engine, so that a reference of the other
    // engine would name one of them.
    prolog::CGoalQuery mine("pair(A, B)", module);
    mine.once();
    for (const auto& read : reads) {
      EXPECT_THAT(prolog_test::thrown_message(read), HasSubstr("another Prolog engine"));
    }
  });
  other.join();
  EXPECT_EQ(query["Y"], "2") << "the owner still reads them";

  std::thread renewed([&] {
    std::unique_ptr<prolog::CGoalQuery> old;
    {
      prolog::CPrologEngine first;
      old.reset(new prolog::CGoalQuery("pair(X, Y)", module));
      ASSERT_TRUE(old->once());
    }
    prolog::CPrologEngine second;
    EXPECT_THAT(prolog_test::thrown_message([&] { (*old)["X"]; }),
                HasSubstr("another Prolog engine"));
    old.reset();
  });
  renewed.join();
}

// The iterator of a destroyed query once stepped through the freed query.
TEST_F(QueryHardeningTest, AnIteratorOutlivingItsQueryRefusesToStep) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  for (int kind = 0; kind < 2; ++kind) {
    prolog::CQuery::iterator it;
    prolog::CQuery::iterator copy;
    if (kind == 0) {
      prolog::CQuery query("p(X)", module);
      it = query.begin();
      copy = it;
    } else {
      prolog::CGoalQuery query("p(X)", module);
      it = query.begin();
      copy = it;
    }
    EXPECT_THAT(prolog_test::thrown_message([&] { ++it; }), HasSubstr("the query has been destroyed"))
        << kind;
    EXPECT_THAT(prolog_test::thrown_message([&] { *copy; }), HasSubstr("the query has been destroyed"))
        << kind;
  }
  // Iterators that go first leave their query as it was.
  prolog::CQuery query("p(X)", module);
  { prolog::CQuery::iterator first = query.begin(); }
  auto it = query.begin();
  EXPECT_EQ((*it)[0], "2");
}

}  // namespace
