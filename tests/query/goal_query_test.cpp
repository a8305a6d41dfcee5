// Queries that keep their goal's arguments: inputs, outputs, names.

#include <gmock/gmock.h>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using Rows = std::vector<std::vector<std::string>>;

// Runs goals through CGoalQuery against a few quote/3 facts and checks the solutions, the variable
// names and the errors. Most tests build a query in the fixture's module, step it with an iterator
// or run it with once, and read bindings by name or by index. The bindings helper walks a goal to
// its end and returns the texts as rows; some tests also use it after a failure to show that the
// interpreter still answers.
class GoalQueryTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // The order of the facts matters: solutions come in clause order, so the expected rows list o7
    // with usd before o7 with eur.
    load("quote(o1, 10, eur).\n"
         "quote(o7, 25, usd).\n"
         "quote(o7, 27, eur).\n"
         "quote(o9, 9, chf).\n"
         "same(X, X).\n"
         "boom(_) :- throw(error(type_error(integer, boom), _)).\n");
  }

  // The texts of the named variables (in the order of their names) for
  // every solution of `goal`.
  Rows bindings(const std::string& goal) {
    prolog::CGoalQuery query(goal, module);
    Rows rows;
    for (auto it = query.begin(); it != query.end(); ++it) {
      // A goal without named variables gives an empty row for each solution. So quote(o7, 25, usd)
      // yields one empty row, while quote(o7, 99, usd) yields no rows at all.
      std::vector<std::string> row;
      for (const std::string& name : query.variable_names()) row.push_back(query[name]);
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_F(GoalQueryTest, BoundArgumentsAreInputsAndVariablesOutputs) {
  const std::pair<std::string, Rows> cases[] = {
      {"quote(o7, Price, Currency)", {{"25", "usd"}, {"27", "eur"}}},
      {"quote(Order, Price, eur)", {{"o1", "10"}, {"o7", "27"}}},
      {"quote(o9, 9, Currency)", {{"chf"}}},
      {"quote(o7, 25, usd)", {{}}},
      {"quote(o7, 99, usd)", {}},
      {"quote(Order, _, _)", {{"o1"}, {"o7"}, {"o7"}, {"o9"}}},
      {"quote(O, P, C)", {{"o1", "10", "eur"}, {"o7", "25", "usd"}, {"o7", "27", "eur"}, {"o9", "9", "chf"}}},
      // A variable written twice is one variable.
      {"same(A, A)", {{"_"}}},
      {"same(f(A, b), f(a, B))", {{"a", "b"}}},
      // Any callable goal: a conjunction, a module-qualified goal, a library
      // predicate.
      {"quote(O, P, usd), Q is P * 2", {{"o7", "25", "50"}}},
      {"lists:append(X, [c], [a, b, c])", {{"[a,b]"}}},
      {"between(1, 3, N)", {{"1"}, {"2"}, {"3"}}},
  };
  for (const auto& c : cases) {
    Rows rows = bindings(c.first);
    // The engine makes up the name of an unbound variable, so only its leading underscore can be
    // compared.
    if (c.first == "same(A, A)") {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_THAT(rows[0][0], StartsWith("_")) << "unbound";
    } else {
      EXPECT_EQ(rows, c.second) << c.first;
    }
  }
}

TEST_F(GoalQueryTest, TheIteratorShowsTheGoalsArguments) {
  prolog::CGoalQuery query("quote(o7, Price, usd)", module);
  auto it = query.begin();
  ASSERT_TRUE(it != query.end());
  // The iterator counts every argument of the goal, bound ones included, so Price is at index 1
  // here. Among the query's variables it is the only one, which is why its index is looked up by
  // name below.
  EXPECT_EQ((*it).arity(), 3);
  EXPECT_EQ((*it)[0], "o7");
  EXPECT_EQ((*it)[1], "25");
  EXPECT_EQ((*it).integer(1), 25);
  EXPECT_EQ(query.variables().integer(query.variable("Price")), 25);
  EXPECT_TRUE(++it == query.end());
}

TEST_F(GoalQueryTest, OnceRunsTheGoalAndKeepsItsFirstBindings) {
  prolog::CGoalQuery quote("quote(o7, Price, Currency)", module);
  ASSERT_TRUE(quote.once());
  EXPECT_EQ(quote["Price"], "25");
  EXPECT_EQ(quote["Currency"], "usd");
  EXPECT_EQ(quote["Price"], "25") << "the bindings stay";
  // Had the second call gone on to the next solution, Price would be 27; 25 shows that it started
  // again.
  EXPECT_TRUE(quote.once()) << "the next once runs the goal again";
  EXPECT_EQ(quote["Price"], "25");

  prolog::CGoalQuery none("quote(o8, Price, _)", module);
  EXPECT_FALSE(none.once());
  EXPECT_THAT(none["Price"], StartsWith("_"));
}

TEST_F(GoalQueryTest, NamesTheVariablesInTheOrderTheyAppear) {
  prolog::CGoalQuery query("quote(Order, _, _Hidden), same(Order, Z)", module);
  // A plain underscore gets no name, but _Hidden does, and the second Order adds nothing; that
  // leaves Z as the third name, at index 2.
  EXPECT_THAT(query.variable_names(), ElementsAre("Order", "_Hidden", "Z"));
  EXPECT_EQ(query.variables().arity(), 3);
  EXPECT_EQ(query.variable("Z"), 2);
  EXPECT_THROW(query.variable("Missing"), std::out_of_range);
  EXPECT_THROW(query["_"], std::out_of_range);
}

TEST_F(GoalQueryTest, AnUnreadableGoalGivesItsMessageAndLeavesNothingOpen) {
  // PlTypeError derives from PlException, so its handler has to come first; after the general one
  // it would never be reached.
  try {
    prolog::CGoalQuery query("quote(o7, . ", module);
    FAIL() << "no exception";
  } catch (const PlTypeError&) {
    FAIL() << "not a syntax error";
  } catch (const PlException& error) {
    EXPECT_THAT(static_cast<char*>(error), StartsWith("Syntax error: "));
  }
  // These three texts read without a syntax error but name no goal to call: a number, an unbound
  // variable, and a goal whose module is unbound. The constructor refuses them before anything
  // runs.
  EXPECT_THROW(prolog::CGoalQuery("42", module), PlTypeError);
  EXPECT_THROW(prolog::CGoalQuery("Goal", module), PlTypeError);
  EXPECT_THROW(prolog::CGoalQuery("M:quote(O, P, C)", module), PlTypeError);
  EXPECT_EQ(bindings("quote(o9, P, _)"), (Rows{{"9"}}));
}

TEST_F(GoalQueryTest, AGoalsExceptionIsPrologException) {
  prolog::CGoalQuery query("boom(X)", module);
  try {
    query.once();
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("Type error"));
  }
  EXPECT_EQ(bindings("quote(o1, P, C)"), (Rows{{"10", "eur"}}));
}

TEST_F(GoalQueryTest, NestsWithQueriesOfTheOtherKind) {
  prolog::CQuery orders("quote(O, P, C)", module);
  int found = 0;
  for (auto it = orders.begin(); it != orders.end(); ++it) {
    // The inner query is opened and destroyed while the outer one stands at a solution, so it is
    // gone before the outer one steps. Order names such as o7 are plain atoms and read back
    // unchanged when put into the goal text.
    prolog::CGoalQuery same_order("quote(" + (*it)[0] + ", P, C)", module);
    for (auto inner = same_order.begin(); inner != same_order.end(); ++inner) ++found;
  }
  // One term for each outer row: o1 matches one fact, each of the two o7 rows matches both o7
  // facts, and o9 matches one, which makes 6.
  EXPECT_EQ(found, 1 + 2 + 2 + 1);
}

}  // namespace
