// Goal queries with variables bound to host values, run again and again
// from one reading of their text.

#include <gmock/gmock.h>

#include <climits>
#include <cstdint>
#include <string>
#include <type_traits>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using prolog_test::thrown_message;

using prolog::value;

// Text becomes a value only through the named makers, so that a host that
// writes bind("X", "abc") or bind("X", true) gets a compile error instead
// of a number.
static_assert(!std::is_constructible<value, const char*>::value, "");
static_assert(!std::is_constructible<value, std::string>::value, "");
static_assert(!std::is_constructible<value, bool>::value, "");
static_assert(!std::is_constructible<value, char>::value, "");
static_assert(std::is_constructible<value, unsigned short>::value, "");

class BoundValuesTest : public InterpreterTest {
 protected:
  // Whether `v`, bound to In, is the term that `expected` (Prolog text)
  // reads as, up to the names of variables: the goal compares the two in
  // Prolog.
  bool binds_as(const value& v, const std::string& expected) {
    prolog::CGoalQuery query("In =@= " + expected, module);
    return query.bind("In", v).once();
  }
};

TEST_F(BoundValuesTest, EveryKindOfValueArrivesAsItsTerm) {
  const std::pair<value, std::string> cases[] = {
      {42, "42"},
      {-7LL, "-7"},
      {static_cast<std::int8_t>(-3), "-3"},
      {LLONG_MIN, "-9223372036854775808"},
      {ULLONG_MAX, "18446744073709551615"},
      {2.5, "2.5"},
      {-0.0, "-0.0"},
      {value::atom("tea"), "tea"},
      {value::atom(""), "''"},
      {value::atom("O'Brien"), "'O\\'Brien'"},
      {value::atom("caf\xE9"), "'caf\xE9'"},  // Latin-1
      {value::atom("a\nb"), "'a\\nb'"},
      {value::string("say \"hi\""), "\"say \\\"hi\\\"\""},
      {value::string(""), "\"\""},
      {std::vector<value>{}, "[]"},
      {std::vector<value>{1, value::atom("a"), value::string("s"), std::vector<value>{2.5}},
       "[1, a, \"s\", [2.5]]"},
      {value::term("point(1, [x|T])"), "point(1, [x|_])"},
      {value::term("'quoted atom'-\"string\" % and a comment"), "'quoted atom'-\"string\""},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(binds_as(c.first, c.second)) << c.second;
  }
  // A term's variables are fresh, and not those of the goal.
  prolog::CGoalQuery fresh("In = f(A, B), var(A), var(B), A \\== B, var(X)", module);
  EXPECT_TRUE(fresh.bind("In", value::term("f(X, Y)")).once());
}

// Text that would change a goal spliced into it is only ever an atom's or
// a string's text, and a term text is one term or refused.
TEST_F(BoundValuesTest, ValuesNeverChangeTheGoal) {
  load("seen(X) :- assertz(seen_value(X)).\n"
       ":- dynamic seen_value/1.\n");
  const std::string texts[] = {
      "'), halt, ('", "a), halt, (b", "x. halt. y", "]", "[", "(", "/*", "%", "\"", "0'",
  };
  for (const std::string& text : texts) {
    prolog::CGoalQuery atom("seen(In), atom(In), atom_length(In, L)", module);
    ASSERT_TRUE(atom.bind("In", value::atom(text)).once()) << text;
    EXPECT_EQ(atom.variables().integer(atom.variable("L")), static_cast<long long>(text.size()));
    prolog::CGoalQuery string("seen(In), string(In)", module);
    EXPECT_TRUE(string.bind("In", value::string(text)).once()) << text;
  }
  EXPECT_TRUE(holds("aggregate_all(count, seen_value(_), 20)"));

  const std::string not_one_term[] = {"a), halt, (b", "a. halt", "a. b.", "'a'. b", "", "f(", "x)"};
  for (const std::string& text : not_one_term) {
    prolog::CGoalQuery query("seen(In)", module);
    EXPECT_THROW(query.bind("In", value::term(text)), prolog::exception) << text;
    EXPECT_TRUE(query.once()) << "the query stays usable, In unbound";
  }
  EXPECT_THAT(thrown_message([&] {
                prolog::CGoalQuery("seen(In)", module).bind("In", value::term("f("));
              }),
              StartsWith("Syntax error"));
}

TEST_F(BoundValuesTest, AThousandRunsOfOneReadingTakeTheirOwnValues) {
  prolog::CGoalQuery next("succ(In, Out)", module);
  const int out = next.variable("Out");
  for (long long i = 0; i < 1000; ++i) {
    ASSERT_TRUE(next.bind("In", i).once()) << i;
    ASSERT_EQ(next.variables().integer(out), i + 1);
  }

  // Walks too: each run its own solutions, and a walk cut short starts
  // again from the first.
  prolog::CGoalQuery count("between(1, N, X)", module);
  for (int n = 0; n < 5; ++n) {
    int solutions = 0;
    count.bind("N", n);
    for (auto it = count.begin(); it != count.end(); ++it) ++solutions;
    EXPECT_EQ(solutions, n);
  }
  count.bind("N", 3);
  ASSERT_TRUE(count.once());
  EXPECT_EQ(count["X"], "1");
  ASSERT_TRUE(count.once());
  EXPECT_EQ(count["X"], "1") << "once ended the run; the next starts again";
  auto walk = count.begin();
  ++walk;
  count.cut();
  EXPECT_EQ(count["X"], "2") << "cut keeps the bindings";
  EXPECT_EQ((*count.begin())[2], "1") << "the argument vector of a new run";
}

TEST_F(BoundValuesTest, OnlyTheGoalsOwnVariablesBindAndOnlyBetweenRuns) {
  prolog::CGoalQuery query("between(1, 3, X), _ = Y", module);
  for (const char* name : {"Z", "_", "x", ""}) {
    EXPECT_THAT(thrown_message([&] { query.bind(name, 1); }),
                HasSubstr("the goal has no variable named")) << name;
  }
  auto walk = query.begin();
  EXPECT_THAT(thrown_message([&] { query.bind("X", 1); }), HasSubstr("only between runs"));
  ++walk;
  EXPECT_EQ(query["X"], "2") << "the refused binding changed nothing";
  query.cut();
  query.bind("X", 3).bind("Y", value::atom("y"));
  ASSERT_TRUE(query.once());
  EXPECT_EQ(query["Y"], "y");
  query.bind("X", 4);
  EXPECT_FALSE(query.once());
}

// What a walk gives is what findall/3 of the goal gives in Prolog, with the
// same side effects; a CQuery too where its goal is the same.
TEST_F(BoundValuesTest, WalksGiveWhatFindallGives) {
  load(":- dynamic entry/1, other:item/1.\n"
       "reset :- retractall(entry(_)), forall(between(1, 5, I), assertz(entry(I))),\n"
       "         retractall(other:item(_)), forall(member(I, [x, y, z]), assertz(other:item(I))).\n"
       "f(a). f(b) :- true. f(c) :- fail.\n");
  // What the goals change: the facts left.
  const std::string left = "findall(E, entry(E), Es), findall(I, other:item(I), Is), L = Es-Is";
  const auto facts_left = [&] {
    prolog::CGoalQuery query(left, module);
    return query.once() ? query.variables().quoted(query.variable("L")) : std::string();
  };
  // The quoted solutions of a walk, as findall/3 would list v(Vars...).
  const auto listed = [](const prolog::CTerms& terms, std::string& list) {
    std::string tuple = "v(";
    for (int i = 0; i < terms.arity(); ++i) tuple += (i ? "," : "") + terms.quoted(i);
    list += (list.size() > 1 ? "," : "") + tuple + ")";
  };
  const std::pair<std::string, std::string> goals[] = {
      // goal, the tuple of its variables in the order they appear
      {"retract(entry(X))", "v(X)"},
      {"retract(entry(X)), X > 2", "v(X)"},
      {"clause(f(X), B)", "v(X, B)"},
      {"retract(other:item(K))", "v(K)"},
      {"other:retract(item(K))", "v(K)"},
      {"between(1, 3, X)", "v(X)"},
      {"member(X, [a, b, c])", "v(X)"},
      {"nth1(I, [a, b], E)", "v(I, E)"},
      {"sub_atom(abc, B, L, A, S)", "v(B, L, A, S)"},
      {"select(X, [a, b, c], R)", "v(X, R)"},
      {"current_op(P, T, mod)", "v(P, T)"},
      {"atom_concat(X, Y, abc)", "v(X, Y)"},
      {"entry(X)", "v(X)"},
  };
  for (const auto& goal : goals) {
    ASSERT_TRUE(holds("reset"));
    prolog::CGoalQuery walk(goal.first, module);
    std::string walked = "[";
    for (auto it = walk.begin(); it != walk.end(); ++it) listed(walk.variables(), walked);
    walked += "]";
    const std::string walk_left = facts_left();

    ASSERT_TRUE(holds("reset"));
    prolog::CGoalQuery all("findall(" + goal.second + ", (" + goal.first + "), L)", module);
    ASSERT_TRUE(all.once()) << goal.first;
    EXPECT_EQ(walked, all.variables().quoted(all.variable("L"))) << goal.first;
    EXPECT_EQ(walk_left, facts_left()) << goal.first << ": the side effects";
  }

  const std::pair<std::string, std::string> fresh_goals[] = {
      {"entry(X)", "findall(v(X), entry(X), L)"},
      {"current_op(P, T, N)", "findall(v(P, T, N), current_op(P, T, N), L)"},
  };
  for (const auto& goal : fresh_goals) {
    ASSERT_TRUE(holds("reset"));
    prolog::CQuery query(goal.first, module);
    std::string walked = "[";
    for (auto it = query.begin(); it != query.end(); ++it) listed(*it, walked);
    walked += "]";
    prolog::CGoalQuery all(goal.second, module);
    ASSERT_TRUE(all.once());
    EXPECT_EQ(walked, all.variables().quoted(all.variable("L"))) << goal.first;
  }
}

}  // namespace
