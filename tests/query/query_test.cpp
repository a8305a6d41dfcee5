// Queries and their iterators against the real engine.

#include <gmock/gmock.h>

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Rows = std::vector<std::vector<std::string>>;

// Every remaining solution of `query`, each as the texts of its arguments.
Rows solutions(prolog::CQuery& query) {
  Rows rows;
  // begin() itself takes a step, so solutions consumed by an earlier begin() or empty() do not
  // appear in the rows.
  for (auto it = query.begin(); it != query.end(); ++it) {
    std::vector<std::string> row;
    for (int i = 0; i < (*it).arity(); ++i) row.push_back((*it)[i]);
    rows.push_back(row);
  }
  return rows;
}

class QueryTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // Clause order matters for second_fails/1: the fact gives the first solution, and the throwing
    // clause runs when the query is stepped again. first_fails/1 throws before it has given any
    // solution.
    load("likes(mary, wine).\n"
         "likes(john, mary).\n"
         "likes(ann, [tea, milk]).\n"
         "three(1). three(2). three(3).\n"
         "flag.\n"
         "second_fails(1).\n"
         "second_fails(_) :- throw(error(type_error(integer, second), _)).\n"
         "first_fails(_) :- throw(first_failure).\n");
  }
};

// Rows stand in clause order, and the list is rendered without the space that the source has after
// its comma.
const Rows kLikes{{"mary", "wine"}, {"john", "mary"}, {"ann", "[tea,milk]"}};

TEST_F(QueryTest, OnlyThePrincipalFunctorOfTheGoalCounts) {
  prolog::CQuery variables("likes(X,Y)", module);
  EXPECT_EQ(solutions(variables), kLikes);
  // The constants do not filter: a goal of mary and wine still gives all three rows, because the
  // query keeps the name and arity and puts fresh variables in place of the arguments.
  prolog::CQuery constants("likes(mary,wine)", module);
  EXPECT_EQ(solutions(constants), kLikes);
  prolog::CQuery by_arity("likes", 2, module);
  EXPECT_EQ(solutions(by_arity), kLikes);
}

TEST_F(QueryTest, AnAtomGoalOpensAQueryOfArityZero) {
  prolog::CQuery query("flag", module);
  EXPECT_FALSE(query.empty());
  // flag has one solution and empty() has just consumed it, so begin() finds nothing left.
  EXPECT_TRUE(query.begin() == query.end());
}

TEST_F(QueryTest, StepsThroughEverySolutionThenShowsFreshVariablesAgain) {
  prolog::CQuery query("three(X)", module);
  auto it = query.begin();
  // This copy shares its state with it. When the loop runs past solution 3, it turns into the end
  // iterator, but keep does not, and its terms are unbound variables again.
  const auto keep = it;
  std::vector<std::string> seen;
  for (; it != query.end(); ++it) seen.push_back((*it)[0]);
  EXPECT_THAT(seen, ElementsAre("1", "2", "3"));
  ASSERT_TRUE(keep != query.end()) << "a copy keeps the state when another copy reaches the end";
  EXPECT_THAT((*keep)[0], StartsWith("_")) << "the engine undid the last bindings";
  EXPECT_TRUE(query.begin() == query.end()) << "an exhausted query stays exhausted";
  EXPECT_TRUE(query.empty());
}

TEST_F(QueryTest, CutKeepsTheCurrentBindings) {
  {
    prolog::CQuery query("three(X)", module);
    auto it = query.begin();
    ++it;
    // Cutting ends the search but not the bindings, so the iterator can still be read at solution
    // 2, also after a repeated cut.
    query.cut();
    EXPECT_EQ((*it)[0], "2");
    query.cut();  // a second cut does nothing
    EXPECT_EQ((*it)[0], "2");
  }
  prolog::CQuery after("three(X)", module);
  EXPECT_EQ(solutions(after), (Rows{{"1"}, {"2"}, {"3"}})) << "the thread goes on as before";
}

TEST_F(QueryTest, CopiesShareOneStateAndBeginCallsDoNot) {
  prolog::CQuery query("three(X)", module);
  auto a = query.begin();
  auto b = a;
  EXPECT_TRUE(a == b);
  ++a;
  EXPECT_TRUE(a == b);
  EXPECT_EQ((*b)[0], "2") << "every iterator shows the query's one current solution";
  // The engine query stands on 2 here, so this begin() takes it to 3. Iterator a has another state
  // than c but reads the same terms, and therefore shows 3 as well.
  auto c = query.begin();
  EXPECT_TRUE(c != a) << "a second begin() is a new state";
  EXPECT_EQ((*a)[0], "3") << "and it steps the same engine query";
  ++c;
  EXPECT_TRUE(c == query.end());
  // Only c was stepped past the last solution; a has a state of its own and does not become an end
  // iterator until it is assigned one.
  EXPECT_TRUE(a != query.end());
  a = query.end();
  EXPECT_TRUE(a == c);
  EXPECT_TRUE(prolog::CQuery::iterator() == query.end());
}

TEST_F(QueryTest, EmptyConsumesASolution) {
  prolog::CQuery query("three(X)", module);
  auto first = query.begin();
  EXPECT_EQ((*first)[0], "1");
  auto second = query.begin();
  EXPECT_EQ((*second)[0], "2");
  // To find out whether a solution is left, empty() steps the query from 2 to 3. The iterator
  // second then reads 3, and the next begin() has nothing to give.
  EXPECT_FALSE(query.empty());
  EXPECT_EQ((*second)[0], "3");
  EXPECT_TRUE(query.begin() == query.end());

  // The constructor accepts a predicate that does not exist; the error appears at the first step,
  // which empty() takes.
  prolog::CQuery none("likes(nobody, X)", module + "_empty");
  EXPECT_THROW(none.empty(), prolog::exception) << "likes/2 is not defined in that module";
}

TEST_F(QueryTest, AnExceptionOnALaterSolutionKeepsTheIteratorLive) {
  prolog::CQuery query("second_fails(X)", module);
  auto it = query.begin();
  EXPECT_EQ((*it)[0], "1");
  try {
    // This step backtracks into the throwing clause. The exception leaves the iterator as it was,
    // so it does not compare equal to end() afterwards.
    ++it;
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("Type error"));
  }
  EXPECT_TRUE(it != query.end());
}

TEST_F(QueryTest, AnExceptionOnTheFirstSolutionLeavesNoIterator) {
  prolog::CQuery query("first_fails(X)", module);
  EXPECT_THROW(query.begin(), prolog::exception);
  // A new query shows that empty() passes on the exception of a first step just as begin() does.
  prolog::CQuery again("first_fails(X)", module);
  EXPECT_THROW(again.empty(), prolog::exception);
}

TEST_F(QueryTest, AnUndefinedPredicateFailsAtTheFirstStep) {
  const std::string fresh = module + "_fresh";
  prolog::CQuery query("undefined_here(X)", fresh);
  EXPECT_TRUE(holds("current_module(" + fresh + ")")) << "the constructor created the module";
  try {
    query.begin();
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("Unknown procedure"));
    EXPECT_THAT(error.what(), HasSubstr("undefined_here/1"));
  }
}

TEST_F(QueryTest, AModuleQualifiedGoalNamesTheColonPredicate) {
  // The goal reads as ':'(lists, append(X,Y,Z)), whose principal functor is ':' with arity 2. Both
  // arguments are replaced by fresh variables, so neither lists nor append reaches the call.
  prolog::CQuery query("lists:append(X,Y,Z)", module);
  EXPECT_THROW(query.begin(), prolog::exception) << "':'/2 with unbound arguments, not append/3";
}

TEST_F(QueryTest, AGoalThatIsNotACompoundIsATypeError) {
  // As the class interface does, an unbound culprit makes the type error an
  // instantiation error.
  const std::pair<const char*, const char*> cases[] = {
      {"42", "`compound' expected, found `42'"},
      {"\"text\"", "`compound' expected"},
      {"1.5", "`compound' expected"},
      {"X", "not sufficiently instantiated"},
  };
  for (const auto& c : cases) {
    try {
      prolog::CQuery query(c.first, module);
      // Reached if the constructor accepts the goal: the check of the term's type happens there,
      // before any step.
      ADD_FAILURE() << c.first << ": no exception";
    } catch (PlTypeError& error) {
      EXPECT_THAT(static_cast<const char*>(error), HasSubstr(c.second)) << c.first;
    }
  }
}

TEST_F(QueryTest, AnUnreadableGoalGivesItsSyntaxErrorAndLeavesNothingOpen) {
  try {
    prolog::CQuery query("likes(X, Y", module);
    FAIL() << "no exception";
  } catch (PlTypeError&) {
    // PlTypeError derives from PlException, so its handler has to come first, or the general one
    // would take type errors too.
    FAIL() << "not a syntax error";
  } catch (const PlException& error) {
    // The exception's term outlives the query's frame; its text is the
    // message, whichever conversion the host uses.
    EXPECT_THAT(static_cast<char*>(error), StartsWith("Syntax error: Operator expected"));
    EXPECT_THAT(static_cast<const char*>(error), StartsWith("Syntax error"));
  }
  // The same thread opens and walks a query after the failed constructor, which would go wrong if
  // that constructor had left a query or frame open.
  prolog::CQuery query("likes(X,Y)", module);
  EXPECT_EQ(solutions(query), kLikes);
  EXPECT_TRUE(prolog.query(module, "likes", {"mary", "wine"}));
}

TEST_F(QueryTest, AFailedQueryInsideAnOpenOneLeavesItUsable) {
  prolog::CQuery outer("three(X)", module);
  // Both constructors throw while outer is open, one on syntax and one on type. Outer has not been
  // stepped yet, so all three rows must still come.
  EXPECT_THROW(prolog::CQuery("three(", module), PlException);
  EXPECT_THROW(prolog::CQuery("7", module), PlTypeError);
  EXPECT_EQ(solutions(outer), (Rows{{"1"}, {"2"}, {"3"}}));
}

TEST_F(QueryTest, WorksForAritiesAbove26) {
  std::vector<std::string> args;
  // Thirty arguments are more than the letters A to Z could name one by one, so an arity of this
  // size needs another way to make its variables.
  for (int i = 0; i < 30; ++i) args.push_back("v" + std::to_string(i));
  ASSERT_TRUE(prolog.assertz(module, "wide", args));
  prolog::CQuery query("wide", 30, module);
  EXPECT_EQ(solutions(query), Rows{args});
}

TEST_F(QueryTest, WalksWithTheStandardAlgorithms) {
  prolog::CQuery query("three(X)", module);
  std::vector<std::string> seen;
  // std::transform takes its iterators by value; this works because copies share the query's
  // state. Each text is copied into seen before the next step changes the bindings.
  std::transform(query.begin(), query.end(), std::back_inserter(seen),
                 [](const prolog::CTerms& terms) { return terms[0]; });
  EXPECT_THAT(seen, ElementsAre("1", "2", "3"));
}

TEST_F(QueryTest, TheEndIteratorRefusesToBeReadOrStepped) {
  // A default-constructed iterator equals end() and has no query behind it, so reading and
  // stepping both throw std::out_of_range.
  prolog::CQuery::iterator end;
  EXPECT_THROW(*end, std::out_of_range);
  EXPECT_THROW(++end, std::out_of_range);
}

TEST(QueryTypeTest, HasTheShapeOfAnInputIterator) {
  using Iterator = prolog::CQuery::iterator;
  static_assert(std::is_same<std::iterator_traits<Iterator>::iterator_category,
                             std::input_iterator_tag>::value, "");
  static_assert(std::is_same<std::iterator_traits<Iterator>::value_type, prolog::CTerms>::value, "");
  static_assert(std::is_same<std::iterator_traits<Iterator>::difference_type, int>::value, "");
  static_assert(std::is_copy_constructible<Iterator>::value, "");
  static_assert(std::is_copy_assignable<Iterator>::value, "");
  // A query and its terms stand for state held in the engine, so neither can be copied; the
  // iterators can, because they share that state.
  static_assert(!std::is_copy_constructible<prolog::CQuery>::value, "");
  static_assert(!std::is_copy_assignable<prolog::CQuery>::value, "");
  static_assert(!std::is_default_constructible<prolog::CQuery>::value, "");
  static_assert(!std::is_copy_constructible<prolog::CTerms>::value, "");
  static_assert(!std::is_default_constructible<prolog::CTerms>::value, "");
}

}  // namespace
