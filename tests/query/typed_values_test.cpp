// Reading solution terms without loss: kind, numbers, quoted text.

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "support/interpreter_fixture.h"

namespace {

using prolog::term_kind;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// Reads the second argument of typed(Key, Term) through kind(), integer(), floating() and
// quoted(), which keep differences that the plain rendering drops. SetUp loads one row for each
// kind of term, and with_value() finds a row by its key and hands the current solution to the
// test's lambda. Reads that do not fit the term throw, and the tests compare the engine's message.
class TypedValuesTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load("typed(atom, 'hello world').\n"
         "typed(plain_atom, mary).\n"
         "typed(comma_atom, 'a,b').\n"
         "typed(pair, a-b).\n"
         "typed(minus_term, -(a, b)).\n"
         "typed(string, \"abc\").\n"
         "typed(atom_abc, abc).\n"
         "typed(integer, 42).\n"
         "typed(negative, -7).\n"
         "typed(largest, 9223372036854775807).\n"
         "typed(big, 123456789012345678901234567890).\n"
         "typed(float, 1.5).\n"
         "typed(whole_float, 2.0).\n"
         "typed(nested, rect(point(0, 0), point(3, 4))).\n"
         "typed(list, [a, 'B', \"c\"]).\n"
         "typed(empty_list, []).\n"
         "typed(empty_atom, '[]').\n"
         "typed(partial_list, [a|_]).\n"
         "typed(unbound, _).\n"
         "typed(stream, S) :- current_output(S).\n"
         "typed(latin1, '\\xE9t\\xE9').\n");
  }

  // Runs `check` on the solution terms of typed(Key, Term): index 1 is Term.
  template <typename Check>
  void with_value(const std::string& key, Check check) {
    prolog::CQuery query("typed(K, T)", module);
    for (auto it = query.begin(); it != query.end(); ++it) {
      if ((*it)[0] == key) {
        // The check runs while the query still stands on this solution. The terms belong to the
        // query, so a check must copy what it wants to keep and not store the reference.
        check(*it);
        return;
      }
    }
    // A mistyped key would otherwise run no check at all, and the test would pass without testing
    // anything.
    ADD_FAILURE() << "no value " << key;
  }
};

// One row of the table: the key to look up, the kind expected for its term, and the text expected
// from quoted().
struct KindCase {
  const char* key;
  term_kind kind;
  const char* quoted;  // a regular expression for variables
};

TEST_F(TypedValuesTest, EveryKindAndItsQuotedText) {
  // Some rows come in pairs that must stay apart or come together. '[]' in quotes is an atom while
  // [] is a list, and -(a, b) is the same term as a-b and so has the same text.
  const KindCase cases[] = {
      {"atom", term_kind::atom, "'hello world'"},
      {"plain_atom", term_kind::atom, "mary"},
      {"comma_atom", term_kind::atom, "'a,b'"},
      {"pair", term_kind::compound, "a-b"},
      {"minus_term", term_kind::compound, "a-b"},
      {"string", term_kind::string, "\"abc\""},
      {"atom_abc", term_kind::atom, "abc"},
      {"integer", term_kind::integer, "42"},
      {"negative", term_kind::integer, "-7"},
      {"big", term_kind::integer, "123456789012345678901234567890"},
      {"float", term_kind::floating, "1.5"},
      {"whole_float", term_kind::floating, "2.0"},
      {"nested", term_kind::compound, "rect(point(0,0),point(3,4))"},
      {"list", term_kind::list, "[a,'B',\"c\"]"},
      {"empty_list", term_kind::list, "[]"},
      {"empty_atom", term_kind::atom, "'[]'"},
      {"partial_list", term_kind::list, "\\[a\\|_[0-9A-Z_]*\\]"},
      {"unbound", term_kind::variable, "_[0-9A-Z_]*"},
      {"stream", term_kind::other, "<stream>\\(0x[0-9a-f]+\\)"},
      {"latin1", term_kind::atom, "\xE9t\xE9"},
  };
  for (const KindCase& c : cases) {
    with_value(c.key, [&](const prolog::CTerms& terms) {
      EXPECT_EQ(terms.kind(1), c.kind) << c.key;
      // Variable names and stream addresses differ from run to run, so these rows are matched as
      // patterns. The others are compared exactly, since brackets and parentheses in a text such
      // as [a,'B',"c"] would have a meaning in a pattern.
      if (c.kind == term_kind::variable || c.kind == term_kind::other ||
          std::string(c.key) == "partial_list") {
        EXPECT_THAT(terms.quoted(1), MatchesRegex(c.quoted)) << c.key;
      } else {
        EXPECT_EQ(terms.quoted(1), c.quoted) << c.key;
      }
    });
  }
}

TEST_F(TypedValuesTest, TheQuotedTextKeepsApartWhatTheRenderingJoins) {
  std::vector<std::string> rendered, quoted;
  for (const char* key : {"comma_atom", "pair", "atom_abc", "string"}) {
    with_value(key, [&](const prolog::CTerms& terms) {
      rendered.push_back(terms[1]);
      quoted.push_back(terms.quoted(1));
    });
  }
  // The atom 'a,b' and the term a-b both render as a,b, and the atom abc and the string "abc" both
  // as abc. The quoted texts of the four are all different.
  EXPECT_EQ(rendered, (std::vector<std::string>{"a,b", "a,b", "abc", "abc"}));
  EXPECT_EQ(quoted, (std::vector<std::string>{"'a,b'", "a-b", "abc", "\"abc\""}));
}

TEST_F(TypedValuesTest, NumbersReadAsLongLongAndDouble) {
  with_value("integer", [](const prolog::CTerms& t) {
    EXPECT_EQ(t.integer(1), 42);
    EXPECT_EQ(t.floating(1), 42.0) << "an integer reads as a double too";
  });
  with_value("negative", [](const prolog::CTerms& t) { EXPECT_EQ(t.integer(1), -7); });
  with_value("largest", [](const prolog::CTerms& t) {
    // The largest 64-bit value must arrive with every digit; a detour through double would round
    // it to 9223372036854775808.
    EXPECT_EQ(t.integer(1), std::numeric_limits<long long>::max());
  });
  with_value("float", [](const prolog::CTerms& t) { EXPECT_EQ(t.floating(1), 1.5); });
  with_value("big", [](const prolog::CTerms& t) {
    EXPECT_EQ(t[1], "123456789012345678901234567890") << "big integers as text";
    // A double holds about 17 significant digits, so this 30-digit integer is rounded on the way,
    // and the comparison allows a few units in the last place.
    EXPECT_DOUBLE_EQ(t.floating(1), 1.2345678901234568e29);
  });
}

TEST_F(TypedValuesTest, AReadOfTheWrongKindIsTheEnginesError) {
  struct ErrorCase {
    const char* key;
    bool integer;  // else floating
    const char* message;
  };
  // A read does not convert to make a value fit: 1.5 is not cut to 1, and text is not parsed as a
  // number. The big integer has the right type but exceeds 64 bits, so it gives a representation
  // error and not a type error.
  const ErrorCase cases[] = {
      {"atom", true, "Type error: `integer' expected, found `'hello world'' (an atom)"},
      {"float", true, "Type error: `integer' expected, found `1.5' (a float)"},
      {"big", true, "Cannot represent due to `int64_t'"},
      {"string", false, "Type error: `float' expected, found `\"abc\"' (a string)"},
      {"unbound", true, "Arguments are not sufficiently instantiated"},
  };
  for (const ErrorCase& c : cases) {
    with_value(c.key, [&](const prolog::CTerms& terms) {
      try {
        if (c.integer) {
          terms.integer(1);
        } else {
          terms.floating(1);
        }
        // Reached if the read returned a value; the failure is recorded and the remaining cases
        // still run.
        ADD_FAILURE() << c.key << ": no error";
      } catch (const PlException& error) {
        // Wrapping the engine's exception in prolog::exception turns its term into message text.
        // This happens inside the handler, while the query that raised the error is still open.
        EXPECT_THAT(prolog::exception(error).what(), HasSubstr(c.message)) << c.key;
      }
    });
  }
  // The query goes on after the errors.
  prolog::CQuery query("typed(integer, T)", module);
  // Each error above was thrown with a query open on this thread; a new query that finds its row
  // shows that the engine is still usable.
  EXPECT_FALSE(query.empty());
}

TEST_F(TypedValuesTest, AnIndexOutsideTheVectorIsRefused) {
  with_value("integer", [](const prolog::CTerms& terms) {
    // typed/2 has arity 2, so index 2 is the first one past the end. Each typed read checks the
    // index on its own, as the subscript operator does, before looking at the term.
    EXPECT_THROW(terms.kind(2), PlTermvDomainError);
    EXPECT_THROW(terms.integer(-1), PlTermvDomainError);
    EXPECT_THROW(terms.floating(2), PlTermvDomainError);
    EXPECT_THROW(terms.quoted(2), PlTermvDomainError);
  });
}

}  // namespace
