// Quoted texts: escape and unescape.

#include <gtest/gtest.h>

#include <random>

#include <prolog/text.h>

namespace {

TEST(EscapeTest, QuotesAndEscapesTheFourCharacters) {
  // The backslash goes in front of the raw byte, so a tab stays a tab byte and does not become the
  // letter t. The row holding a NUL passes lengths because a string built from a bare literal
  // would end there.
  const std::pair<std::string, std::string> cases[] = {
      {"", "''"},
      {"abc", "'abc'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"a\tb\nc", "'a\\\tb\\\nc'"},
      {"'", "'\\''"},
      {"a\rb\"c", "'a\rb\"c'"},
      {std::string("a\0b", 3), std::string("'a\0b'", 5)},
      {"\xE9\xFF", "'\xE9\xFF'"},
  };
  for (const auto& c : cases) EXPECT_EQ(prolog::escape(c.first), c.second) << c.first;
}

TEST(UnescapeTest, DecodesOnlyQuotedTexts) {
  // A text counts as quoted when it has at least two characters and both the first and the last
  // are quotes; others come back unchanged. Inside, a bare quote is dropped and a backslash yields
  // the next character, even the closing quote: 'abc\' gives abc'.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"'", "'"},
      {"''", ""},
      {"'abc'", "abc"},
      {"abc", "abc"},
      {"'abc", "'abc"},
      {"a\\'b", "a\\'b"},
      {"'it\\'s'", "it's"},
      {"'a\\\\b'", "a\\b"},
      {"'a\\\tb\\\nc'", "a\tb\nc"},
      {"'a\\xb'", "axb"},
      {"'a'b'", "ab"},
      {"'a''b'", "ab"},
      {"'abc\\'", "abc'"},
      {" 'abc' ", " 'abc' "},
  };
  for (const auto& c : cases) EXPECT_EQ(prolog::unescape(c.first), c.second) << c.first;
}

TEST(UnescapeTest, UndoesEscapeForArbitraryBytes) {
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 64);
  for (int i = 0; i < 2000; ++i) {
    std::string text(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : text) c = static_cast<char>(byte(random));
    ASSERT_EQ(prolog::unescape(prolog::escape(text)), text);
  }
  std::string every_byte;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int c = 0; c < 256; ++c) every_byte += static_cast<char>(c);
  EXPECT_EQ(prolog::unescape(prolog::escape(every_byte)), every_byte);
}

TEST(UnescapeTest, EscapingTheResultNeedNotGiveTheInputBack) {
  EXPECT_EQ(prolog::escape(prolog::unescape("'a''b'")), "'ab'");
}

}  // namespace
