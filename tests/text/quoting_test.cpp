// quote_atom against the engine's own reader.

#include <SWI-Prolog.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <prolog/quoting.h>

namespace {

using prolog::quote_atom;

// The name of each argument of the term read from `text` (Latin-1), in a
// frame of its own; "<not read>" or "<not an atom>" when it is not one.
std::vector<std::string> atoms_read(const std::string& text, int arity) {
  std::vector<std::string> names;
  fid_t frame = PL_open_foreign_frame();
  term_t term = PL_new_term_ref();
  if (!PL_put_term_from_chars(term, REP_ISO_LATIN_1, text.size(), text.data())) {
    PL_clear_exception();
    names.push_back("<not read>");
  } else {
    for (int i = arity == 0 ? 0 : 1; i <= arity; ++i) {
      term_t read = PL_new_term_ref();
      size_t length = 0;
      char* chars = nullptr;
      if ((i == 0 ? PL_put_term(read, term) : PL_get_arg(static_cast<size_t>(i), term, read)) &&
          PL_is_atom(read) && PL_get_nchars(read, &length, &chars, CVT_ATOM | REP_ISO_LATIN_1)) {
        names.emplace_back(chars, length);
      } else {
        names.push_back("<not an atom>");
      }
    }
  }
  PL_discard_foreign_frame(frame);
  return names;
}

// Every place a host puts an atom text: alone, as the arguments of a
// compound, as a list element.
void expect_reads_back(const std::string& text) {
  const std::string quoted = quote_atom(text);
  EXPECT_EQ(atoms_read(quoted, 0), std::vector<std::string>{text}) << "alone: " << quoted;
  EXPECT_EQ(atoms_read("f(" + quoted + ")", 1), std::vector<std::string>{text}) << quoted;
  EXPECT_EQ(atoms_read("f(" + quoted + "," + quoted + ")", 2),
            (std::vector<std::string>{text, text}))
      << quoted;
  // The head of a list cell is its first argument.
  EXPECT_EQ(atoms_read("[" + quoted + "]", 1), std::vector<std::string>{text}) << quoted;
}

TEST(QuoteAtomTest, QuotesOnlyWhatNeedsQuotes) {
  const std::pair<std::string, std::string> cases[] = {
      {"mary", "mary"},
      {"order_7", "order_7"},
      {"+", "+"},
      {"=..", "=.."},
      {"\\+", "\\+"},
      {"!", "!"},
      {";", ";"},
      {"{}", "{}"},
      {"", "''"},
      {"Mary", "'Mary'"},
      {"_x", "'_x'"},
      {"7up", "'7up'"},
      {"hello world", "'hello world'"},
      {"[]", "'[]'"},
      {",", "','"},
      {"|", "'|'"},
      {".", "'.'"},
      {"/*", "'/*'"},
      {"+/*", "'+/*'"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"tab\there", "'tab\\there'"},
      {"two\nlines", "'two\\nlines'"},
      {std::string("nul\0byte", 8), "'nul\\x0\\byte'"},
      {"\x1B\x7F", "'\\x1B\\\\x7F\\'"},
      {"\xE9t\xE9", "'\xE9t\xE9'"},
      {"%", "'%'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote_atom(c.first), c.second) << c.first;
    expect_reads_back(c.first);
  }
}

TEST(QuoteAtomTest, EveryLatin1TextReadsBackAsItself) {
  // Letters, symbol characters, punctuation, quotes, controls and bytes
  // above 0x7F, mixed; every byte value also appears on its own.
  std::mt19937 random(20261222);
  const std::string interesting = "aZ_9 .,|!;[]{}()'\"\\%/*+-=<>:@#$&?^~`\t\n\r";
  for (int byte = 0; byte < 256; ++byte) expect_reads_back(std::string(1, static_cast<char>(byte)));
  for (int round = 0; round < 3000; ++round) {
    std::string text(std::uniform_int_distribution<int>(0, 8)(random), ' ');
    for (char& c : text) {
      if (std::uniform_int_distribution<int>(0, 2)(random) == 0) {
        c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
      } else {
        c = interesting[std::uniform_int_distribution<std::size_t>(0, interesting.size() - 1)(random)];
      }
    }
    expect_reads_back(text);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(QuoteAtomTest, EveryRunOfSymbolCharactersReadsBackAsItself) {
  std::mt19937 random(7);
  const std::string symbols = "#$&*+-./:<=>?@^~\\";
  for (int round = 0; round < 2000 && !::testing::Test::HasFailure(); ++round) {
    std::string text(std::uniform_int_distribution<int>(1, 5)(random), ' ');
    for (char& c : text) {
      c = symbols[std::uniform_int_distribution<std::size_t>(0, symbols.size() - 1)(random)];
    }
    expect_reads_back(text);
  }
}

}  // namespace
