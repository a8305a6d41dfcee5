// A text read once, alone, reads as it does inside the wrapper that the
// one-term check uses; a text it cannot read fails alike.

#include <gmock/gmock.h>

#include <string>

#include "bridge/calls/term_reading.h"
#include "support/interpreter_fixture.h"

namespace {

class TermReadingTest : public InterpreterTest {};

// What the wrapped read makes of `text`: the argument of '$single'((text)),
// or 0 when that does not read.
term_t wrapped_reading(const std::string& text) {
  const std::string wrapped = "'$single'((" + text + "\n))";
  term_t term = PL_new_term_ref();
  term_t argument = PL_new_term_ref();
  if (!PL_put_term_from_chars(term, REP_ISO_LATIN_1, wrapped.size(), wrapped.data()) ||
      !PL_get_arg(1, term, argument)) {
    PL_clear_exception();
    return 0;
  }
  return argument;
}

TEST_F(TermReadingTest, ATextReadAloneReadsAsInsideTheWrapper) {
  const char* const texts[] = {
      "p(a)", "a :- b, c", "- 1", "-", "- (1)", "X", "f(X, Y, X)", "a | b", "[1,2|T]",
      "{a, b}", "_{a: 1}", "1.5", "f(1.0e10, -0.5)", "\\+ a", "a = b", "p(a);q", "[]",
      "1 + 2 * 3", "f(a) :- g(b) -> h ; i", "a:b:c", "f(a.b)", "point{x: 1}.x", "[a|b]",
      "f(- - 1)", "p(:-)", "0b101 + 0xff", "\"no\"", "a..b", "f(a).g"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    term_t expected = wrapped_reading(text);
    if (!expected) {
      EXPECT_THROW(prolog::read_single_term_text(text), PlException);
      continue;
    }
    term_t read = 0;
    ASSERT_NO_THROW(read = prolog::read_single_term_text(text));
    EXPECT_TRUE(prolog::terms_are_variants(read, expected));
  }
}

TEST_F(TermReadingTest, TextsThatAreNotOneTermFailAsBefore) {
  const char* const texts[] = {"f(", "a b", "a =", "p(a). p(b)", "p(a).", "p(a) .", "a.\tb", "", "  \n", "\x01", "\xA0"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    EXPECT_THROW(prolog::read_single_term_text(text), PlException);
  }
}

}  // namespace
