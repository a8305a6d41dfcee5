// Rendering solution terms as text.

#include <gmock/gmock.h>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// Checks the text that CTerms gives for an argument of a solution. SetUp loads a table shown(Key,
// Term), which the helper shown() searches by key, and separate rules for terms that are built at
// run time or have no plain text. In the cases below an atomic term gives its unquoted text and a
// compound gives its leaves joined by commas. Lists, compounds with a bracket in their text,
// compounds whose leaves give no text, and cyclic terms are written out whole instead.
class TermsTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    load("shown(atom_with_space, 'hello world').\n"
         "shown(integer, 42).\n"
         "shown(negative, -7).\n"
         "shown(int64_max, 9223372036854775807).\n"
         "shown(int64_min, -9223372036854775808).\n"
         "shown(big, 123456789012345678901234567890).\n"
         "shown(big_negative, -9223372036854775809).\n"
         "shown(integer_leaves, f(0, -1, 9223372036854775807, 18446744073709551616)).\n"
         "shown(float, 1.5).\n"
         "shown(string, \"abc\").\n"
         "shown(list, [a, b, c]).\n"
         "shown(empty_list, []).\n"
         "shown(nested, foo(a, bar(b, c), d)).\n"
         "shown(pair, a-b).\n"
         "shown(conjunction, (x, y)).\n"
         "shown(list_inside, foo([1, 2])).\n"
         "shown(bracket_atom_inside, f('a[b', c)).\n"
         "shown(bracket_functor, 'a[b'(x)).\n"
         "shown(deep_list, f(g(h([1])), k)).\n"
         "shown(deep_empty_list, f(g([]))).\n"
         "shown(empty_leaves, f('')).\n"
         "shown(quoted_leaves, f('A b', \"s t\")).\n"
         "shown(latin1, '\\xE9t\\xE9').\n"
         "shown(unbound, _).\n"
         "shown(compound_with_variable, f(_)).\n"
         "wide(A) :- atom_codes(A, [0'x, 265]).\n"
         "blob(S) :- current_output(S).\n"
         "deep(T) :- numlist(1, 100000, L), foldl([_, A, f(A)]>>true, L, leaf, T).\n"
         "cyclic(X) :- X = f(X).\n");
  }

  // The text of the second argument of the solution of shown(Key, Term).
  std::string shown(const std::string& key) {
    // Each call opens a new query and scans the table from its start. The text is returned as a
    // std::string of its own, so it outlives the query that closes on return.
    prolog::CQuery query("shown(K, T)", module);
    for (auto it = query.begin(); it != query.end(); ++it) {
      if ((*it)[0] == key) return (*it)[1];
    }
    return "no such key";
  }
};

TEST_F(TermsTest, RendersEachKindOfTerm) {
  const std::pair<const char*, const char*> cases[] = {
      {"atom_with_space", "hello world"},
      {"integer", "42"},
      {"negative", "-7"},
      // Integers of 64 bits are written by the library, larger ones by the
      // engine: both give every digit.
      {"int64_max", "9223372036854775807"},
      {"int64_min", "-9223372036854775808"},
      {"big", "123456789012345678901234567890"},
      {"big_negative", "-9223372036854775809"},
      {"integer_leaves", "0,-1,9223372036854775807,18446744073709551616"},
      {"float", "1.5"},
      {"string", "abc"},
      {"list", "[a,b,c]"},
      {"empty_list", "[]"},
      {"nested", "a,b,c,d"},
      {"pair", "a,b"},
      {"conjunction", "x,y"},
      {"list_inside", "foo([1,2])"},
      {"bracket_atom_inside", "f(a[b,c)"},
      {"bracket_functor", "a[b(x)"},
      {"deep_list", "f(g(h([1])),k)"},
      {"deep_empty_list", "f(g([]))"},
      {"empty_leaves", "f()"},
      {"quoted_leaves", "A b,s t"},
      {"latin1", "\xE9t\xE9"},
  };
  // In the latin1 row the expected text holds the byte E9 twice, while the loaded source passes
  // the escape on for Prolog to read: one character gives one byte.
  for (const auto& c : cases) EXPECT_EQ(shown(c.first), c.second) << c.first;
}

TEST_F(TermsTest, RendersAnUnboundVariableUnderTheEngineName) {
  // The engine picks the number, so the test fixes just the form: an underscore, optional
  // capitals, then digits.
  EXPECT_THAT(shown("unbound"), MatchesRegex("_[A-Z]*[0-9]+"));
  EXPECT_THAT(shown("compound_with_variable"), MatchesRegex("_[A-Z]*[0-9]+"));
}

TEST_F(TermsTest, ABlobRendersAsItsWrittenText) {
  prolog::CQuery query("blob(S)", module);
  auto it = query.begin();
  EXPECT_THAT((*it)[0], MatchesRegex("<stream>\\(0x[0-9a-f]+\\)"));
}

TEST_F(TermsTest, ATextOutsideLatin1IsATypeError) {
  // The atom is x followed by character code 265. Latin-1 ends at 255, so the second character has
  // no byte to stand for it.
  prolog::CQuery query("wide(A)", module);
  auto it = query.begin();
  try {
    (*it)[0];
    FAIL() << "no exception";
  } catch (PlTypeError& error) {
    // The message would hold the culprit, which has no Latin-1 text either;
    // the term says what the error is.
    term_t formal = PL_new_term_ref();
    term_t expected = PL_new_term_ref();
    char* name = nullptr;
    // The error term has the form error(type_error(Expected, Culprit), Context). The first
    // argument of it is the type_error term, and the first argument of that is the expected type,
    // here the atom text.
    ASSERT_TRUE(PL_get_arg(1, error.ref, formal) && PL_get_arg(1, formal, expected));
    ASSERT_TRUE(PL_get_atom_chars(expected, &name));
    EXPECT_STREQ(name, "text");
  }
  EXPECT_THROW((*it)[0], PlTypeError) << "and the term is unchanged";
}

TEST_F(TermsTest, AnIndexOutsideTheVectorIsADomainError) {
  prolog::CQuery query("shown(K, T)", module);
  auto it = query.begin();
  // shown/2 has arity 2, so 0 and 1 are valid; these values lie just below, just past and far past
  // that range.
  for (int index : {-1, 2, 1000}) {
    try {
      (*it)[index];
      ADD_FAILURE() << index << ": no exception";
    } catch (PlTermvDomainError& error) {
      EXPECT_THAT(static_cast<const char*>(error), HasSubstr(std::to_string(index))) << index;
    }
  }
  // A vector of arity 0 has no valid index, so even 0 is refused.
  prolog::CTerms none(0);
  EXPECT_EQ(none.arity(), 0);
  EXPECT_THROW(none[0], PlTermvDomainError);
}

// 100,000 levels: a walk of the leaves that recursed would overflow the C
// stack, and the text is the one leaf.
TEST_F(TermsTest, ADeeplyNestedCompoundRendersWithoutRecursion) {
  // foldl wraps the atom leaf in f/1 once for each of the 100,000 numbers, giving
  // f(f(...f(leaf)...)).
  prolog::CQuery query("deep(T)", module);
  auto it = query.begin();
  ASSERT_NE(it, query.end());
  // The read runs once inside thrown_message, so that a PlException shows up as its text in the
  // failure; the next line checks the value.
  EXPECT_EQ(prolog_test::thrown_message<PlException>([&] { (*it)[0]; }), prolog_test::kNoException);
  EXPECT_EQ((*it)[0], "leaf");
}

// A walk of a cyclic term's leaves would never end: it is written instead.
TEST_F(TermsTest, ACyclicTermKeepsItsWrittenText) {
  prolog::CQuery query("cyclic(X)", module);
  auto it = query.begin();
  // A failed unification would leave no solution to read, so the test stops here rather than
  // dereference the end iterator.
  ASSERT_NE(it, query.end());
  EXPECT_EQ(prolog_test::thrown_message<PlException>([&] { (*it)[0]; }), prolog_test::kNoException);
  EXPECT_EQ((*it)[0], "@(S_1,[S_1=f(S_1)])");  // as write/1 writes it
}

TEST_F(TermsTest, AVectorOfTheHostsOwnIsUsableWithTheEngine) {
  prolog::CTerms terms(2);
  EXPECT_EQ(terms.arity(), 2);
  // This is a reference to the vector inside terms, so what is unified through it shows up in
  // terms[0] and terms[1].
  PlTermv& vector = terms.pl_terms();
  ASSERT_EQ(vector.size, 2u);
  ASSERT_TRUE(PL_unify_atom_chars(vector.a0, "left"));
  // The term references of a PlTermv are consecutive: a0 is the first argument and a0 + 1 the
  // second.
  ASSERT_TRUE(PL_unify_integer(vector.a0 + 1, 7));
  EXPECT_EQ(terms[0], "left");
  EXPECT_EQ(terms[1], "7");
}

}  // namespace
