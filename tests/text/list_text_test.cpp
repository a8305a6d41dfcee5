// List texts: list2terms, terms2list and the split, join and trim routines
// beneath them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <prolog/text.h>

#include "text/string_routines.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Elements = std::vector<std::string>;

// The NUL is appended as a char, since a C string cannot carry one: with_nul("[a,b", "c,d]") has
// nine characters.
std::string with_nul(const char* before, const char* after) {
  return std::string(before) + '\0' + after;
}

struct SplitCase {
  std::string list;
  Elements elements;
};

TEST(List2TermsTest, SplitsEveryTable) {
  // A leading [ costs the text its last character too, whatever that is: "[a,b" becomes "a," and
  // so gives "a" and "", while "[a,b] " keeps its bracket in "b]". Without a leading [ nothing is
  // stripped. Commas split even inside quotes and nested brackets.
  const SplitCase cases[] = {
      {"[a,b,c]", {"a", "b", "c"}},
      {"[ a , b ,c ]", {"a", "b", "c"}},
      {"a, b", {"a", "b"}},
      {"[]", {}},
      {"", {}},
      {"[", {}},
      {"[ ]", {""}},
      {"[a,]", {"a", ""}},
      {"[,]", {"", ""}},
      {"[a,b(c,d),'x,y',[1,2]]", {"a", "b(c", "d)", "'x", "y'", "[1", "2]"}},
      {"[a,b", {"a", ""}},
      {" [a,b]", {"[a", "b]"}},
      {"[a,b] ", {"a", "b]"}},
      {"[a,{b,c}]", {"a", "{b", "c}"}},
      {"[\ta\r\n,\v\fb]", {"a", "b"}},
      {with_nul("[a,b", "c,d]"), {"a", "b"}},
      {"[\xE9t\xE9, \xA0x\xA0]", {"\xE9t\xE9", "\xA0x\xA0"}},
  };
  for (const SplitCase& c : cases) {
    // The vector must be fresh for each row, because list2terms adds to what it is given.
    Elements elements;
    prolog::list2terms(c.list, &elements);
    EXPECT_EQ(elements, c.elements) << "list text: [" << c.list << "]";
  }
}

TEST(List2TermsTest, AppendsAndTrimsWhatTheVectorHeld) {
  Elements elements{" x "};
  prolog::list2terms("[y]", &elements);
  EXPECT_THAT(elements, ElementsAre("x", "y"));
}

TEST(Terms2ListTest, JoinsEveryTable) {
  // Elements are joined as they are, neither trimmed nor quoted, so the single element "a,b" gives
  // the same text as the two elements "a" and "b".
  const std::pair<Elements, std::string> cases[] = {
      {{}, "[]"},
      {{"a"}, "[a]"},
      {{"a", "b", "c"}, "[a,b,c]"},
      {{" a ", "b c"}, "[ a ,b c]"},
      {{"", "b"}, "[,b]"},
      {{"a,b"}, "[a,b]"},
  };
  for (const auto& c : cases) EXPECT_EQ(prolog::terms2list(c.first), c.second);
}

TEST(Terms2ListTest, RoundTripsElementsFreeOfCommasAndOuterBlanks) {
  // The unbalanced "[1" survives because only the outermost pair of characters is removed before
  // splitting.
  const Elements cases[] = {{"a"}, {"a", "b c", "\xFF"}, {"f(x)", "'q'", "[1"}};
  for (const Elements& elements : cases) {
    Elements back;
    prolog::list2terms(prolog::terms2list(elements), &back);
    EXPECT_EQ(back, elements);
  }
  Elements back;
  prolog::list2terms(prolog::terms2list({""}), &back);
  EXPECT_THAT(back, IsEmpty()) << "one empty element joins to [], which has none";
}

TEST(SplitTest, KeepsEmptyPiecesAndStopsAtNul) {
  Elements pieces;
  // Each comma ends one piece and starts another, so four commas give five pieces, yet an empty
  // text gives none rather than one empty piece.
  prolog::split(pieces, ",a,,b,", ',');
  EXPECT_THAT(pieces, ElementsAre("", "a", "", "b", ""));

  pieces.clear();
  prolog::split(pieces, "", ',');
  EXPECT_THAT(pieces, IsEmpty());

  pieces.clear();
  prolog::split(pieces, with_nul("a,b", ",c"), ',');
  EXPECT_THAT(pieces, ElementsAre("a", "b"));
}

TEST(JoinTest, AppendsWithoutALeadingSeparator) {
  std::string accumulator = "p(";
  // The separator depends on the position in the list, not on whether the accumulator is empty:
  // "p(" gets no comma before "a".
  prolog::join(accumulator, {"a", "", "b"}, ',');
  EXPECT_EQ(accumulator, "p(a,,b");

  accumulator = "x";
  prolog::join(accumulator, {}, ',');
  EXPECT_EQ(accumulator, "x");
}

TEST(TrimTest, RemovesExactlyTheSixBlanks) {
  EXPECT_EQ(prolog::trim(" \t\n\v\f\ra b\r\f\v\n\t "), "a b");
  EXPECT_EQ(prolog::trim(" \t "), "");
  EXPECT_EQ(prolog::trim(""), "");
  // NUL and bytes above 0x7F are never blanks, whatever the locale.
  EXPECT_EQ(prolog::trim(std::string("\0a\0", 3)), std::string("\0a\0", 3));
  // The literal is in two parts because a hex escape takes every hex digit that follows, and would
  // otherwise swallow the letter a.
  EXPECT_EQ(prolog::trim("\xA0" "a\x85"), "\xA0" "a\x85");
}

}  // namespace
