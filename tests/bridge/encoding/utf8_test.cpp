// Every text in and out of the library in UTF-8, in a process whose runtime
// was started in UTF-8 (the UTF8 test option).

#include <SWI-Prolog.h>
#include <gmock/gmock.h>

#include <functional>
#include <iterator>
#include <random>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::HasSubstr;

// Texts with one- to four-byte characters; the count is of characters.
const std::pair<std::string, int> kTexts[] = {
    {"plain", 5},
    {"Zo\xC3\xAB", 3},                               // Zoë
    {"\xE6\x9D\x8E\xE4\xBC\x9F", 2},                 // 李伟
    {"\xF0\x9F\x98\x80 grin", 6},                    // U+1F600, outside the BMP
    {"na\xC3\xAFve \xF0\x9D\x84\x9E caf\xC3\xA9", 12},  // naïve 𝄞 café
};

class Utf8Test : public InterpreterTest {
 protected:
  // The one solution's text of `name` in `goal`, run once.
  std::string once(const std::string& goal, const std::string& name) {
    // A goal without a solution gives the words "no solution", so a failed comparison shows that
    // the goal failed and not just a wrong text.
    prolog::CGoalQuery query(goal, module);
    return query.once() ? query[name] : "no solution";
  }
};

TEST_F(Utf8Test, TextsRoundTripAndTheEngineSeesTheirCharacters) {
  for (const auto& c : kTexts) {
    const std::string& text = c.first;
    // Where the library parses Prolog text, as in a fact or a goal, the atom must be quoted; a
    // plain argument takes the text itself. Both "Zoë", which begins with a capital, and "naïve 𝄞
    // café", whose ï is no ASCII letter, get quotes here, while "plain" stays bare.
    const std::string atom = prolog::quote_atom(text);
    ASSERT_TRUE(prolog.assertz(module, "person", {atom})) << text;
    EXPECT_TRUE(prolog.query(module, "person", {text})) << "an argument atom: " << text;
    // The length tells characters from bytes: 李伟 is six bytes, and counts as 2 only if the engine
    // decoded it.
    EXPECT_EQ(once("atom_length(" + atom + ", N)", "N"), std::to_string(c.second)) << text;
    EXPECT_EQ(once("person(P), P == " + atom, "P"), text) << "a solution text";
    EXPECT_EQ(once("atom_string(" + atom + ", S)", "S"), text) << "a string";
    prolog::CGoalQuery quoted("X = " + atom, module);
    ASSERT_TRUE(quoted.once());
    // A substring is enough, as the quoted form may have quotes around the text.
    EXPECT_THAT(quoted.variables().quoted(0), HasSubstr(text));
    EXPECT_EQ(quoted.variables().kind(0), prolog::term_kind::atom);
  }
  prolog::CQuery everyone("person(P)", module);
  std::vector<std::string> seen;
  for (auto it = everyone.begin(); it != everyone.end(); ++it) seen.push_back((*it)[0]);
  // The sizes must agree before the loop below uses positions in `seen` as positions in kTexts.
  // Facts come back in the order they were added.
  ASSERT_EQ(seen.size(), std::size(kTexts));
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], kTexts[i].first);
}

TEST_F(Utf8Test, NamesOfModulesAndPredicatesAreUtf8) {
  const std::string module_name = module + "_\xE6\xA8\xA1\xE5\x9D\x97";  // _模块
  const std::string predicate = "\xE5\x90\x8D\xE5\x89\x8D";                // 名前
  // The fact's argument is Prolog text and brings its own quotes; the query on the next line gives
  // the same atom as a plain text, without them.
  ASSERT_TRUE(prolog.assertz(module_name, predicate, {"'\xC3\xA9t\xC3\xA9'"}));
  EXPECT_TRUE(prolog.query(module_name, predicate, {"\xC3\xA9t\xC3\xA9"}));
  prolog::CQuery query(predicate + "(X)", module_name);
  ASSERT_FALSE(query.empty());
  // The goal runs in `module`, so only the qualifier leads it to the other module. The predicate's
  // name can stand bare, because the reader lets 名 begin an unquoted atom.
  prolog::CGoalQuery named(prolog::quote_atom(module_name) + ":" + predicate + "(Was)", module);
  ASSERT_TRUE(named.once());
  EXPECT_EQ(named["Was"], "\xC3\xA9t\xC3\xA9");
}

TEST_F(Utf8Test, SourcesAreReadAsUtf8) {
  load("vip('Zo\xC3\xAB').\nvip('\xE6\x9D\x8E\xE4\xBC\x9F').\n");
  EXPECT_TRUE(prolog.query(module, "vip", {"Zo\xC3\xAB"}));
  EXPECT_TRUE(prolog.query(module, "vip", {"\xE6\x9D\x8E\xE4\xBC\x9F"}));
  // The accent counts: a reader that dropped or replaced it would let this match.
  EXPECT_FALSE(prolog.query(module, "vip", {"Zoe"}));
}

TEST_F(Utf8Test, PackagesKeepUtf8Texts) {
  const std::string source = directory.file("\xE6\x9D\x8E.p");  // 李.p
  prolog_test::write_file(source, "vip('Zo\xC3\xAB').\n");
  ASSERT_TRUE(prolog.qcompile(module, source));
  // Loading into another module shows that the fact comes from the package and not from what
  // compiling may have left in `module`.
  ASSERT_TRUE(prolog.consult(module + "_packed", source + ".biq"));
  EXPECT_TRUE(prolog.query(module + "_packed", "vip", {"Zo\xC3\xAB"}));
}

TEST_F(Utf8Test, FileNamesAreUtf8) {
  const std::string file = directory.file("r\xC3\xA8gles \xE6\x9D\x8E.iq");  // règles 李.iq
  prolog_test::write_file(file, "rule(ok).\n");
  ASSERT_TRUE(prolog.consult(module, file));
  EXPECT_TRUE(prolog.query(module, "rule", {"ok"}));
}

TEST_F(Utf8Test, MessagesAndListTextsAreUtf8) {
  load("raise(X) :- type_error(integer, X).\nin(X, L) :- memberchk(X, L).\n");
  try {
    // type_error/2 puts the argument into the error term, so the text goes in as an atom and must
    // come out whole in the message.
    prolog.query(module, "raise", {"\xE6\x9D\x8E\xE4\xBC\x9F"});
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("\xE6\x9D\x8E\xE4\xBC\x9F"));
  }
  // The element 伟 is found only if the list text is split at its comma and the blank after it is
  // not taken as part of the element.
  EXPECT_TRUE(prolog.query(module, "in", {"\xE4\xBC\x9F", "[\xE6\x9D\x8E, \xE4\xBC\x9F]"}));
  EXPECT_EQ(once("L = ['\xE6\x9D\x8E', 'Zo\xC3\xAB']", "L"), "[\xE6\x9D\x8E,Zo\xC3\xAB]");
}

TEST_F(Utf8Test, InvalidUtf8FromTheHostIsAClearErrorAndChangesNothing) {
  const char* const kInvalid[] = {
      "\xFF",              // never a UTF-8 byte
      "Zo\xEB",            // Latin-1 ë
      "\xE6\x9D",          // a sequence cut short
      "\xC0\xAF",          // overlong /
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\x80 lone",         // a continuation byte first
  };
  ASSERT_TRUE(prolog.assertz(module, "person", {"kept"}));
  for (const char* bad : kInvalid) {
    const std::string text = bad;
    // Runs a call that must throw an error naming UTF-8. ADD_FAILURE records a call that went
    // through without leaving the test, so the remaining calls are still tried.
    const auto expect_refused = [&](const std::function<void()>& call, const char* what) {
      try {
        call();
        ADD_FAILURE() << what << " took " << text;
      } catch (const prolog::exception& error) {
        EXPECT_THAT(error.what(), HasSubstr("not valid UTF-8")) << what;
      } catch (const PlDomainError& error) {
        // A PlDomainError is an engine term; wrapping it in the library's exception gives the
        // message text to compare.
        EXPECT_THAT(prolog::exception(error).what(), HasSubstr("not valid UTF-8")) << what;
      }
    };
    // However often a text is met: a valid one is cached by its second.
    for (int time = 0; time < 3; ++time) {
      expect_refused([&] { prolog.query(module, "person", {text}); }, "an argument");
      // There is no person/2, nor the module or the predicate named in the two calls below, so the
      // message also shows that the text is refused before a missing predicate is reported.
      expect_refused([&] { prolog.query(module, "person", {"kept", text}); }, "a later argument");
      expect_refused([&] { prolog.query(module + text, "person", {"kept"}); }, "a module name");
      expect_refused([&] { prolog.query(module, "person" + text, {"kept"}); }, "a predicate name");
    }
    expect_refused([&] { prolog.assertz(module, "person", {"'" + text + "'"}); }, "a fact text");
    // The query is never stepped, so the error has to come from its constructor.
    expect_refused([&] { prolog::CQuery("person('" + text + "')", module); }, "a query goal");
    expect_refused([&] { prolog::CGoalQuery("person('" + text + "')", module); }, "a goal text");
  }
  // Only "kept" is counted: a refused assertz that still left a fact behind would raise the
  // number.
  EXPECT_EQ(once("aggregate_all(count, person(_), N)", "N"), "1") << "nothing was added";
  EXPECT_TRUE(prolog.query(module, "person", {"kept"}));
}

// A random text of `length` characters from every range of code points, as
// UTF-8.
std::string random_utf8(std::mt19937& random, int length) {
  // The ranges leave out the surrogates 0xD800 to 0xDFFF, which UTF-8 cannot carry, and 0xFFFE and
  // 0xFFFF. A range is drawn first and a code within it second; drawn evenly over all the codes,
  // some 94 of 100 characters would take four bytes and the short forms would hardly be met.
  static const std::pair<unsigned, unsigned> kRanges[] = {
      {0x00, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFD}, {0x10000, 0x10FFFF}};
  std::string text;
  for (int i = 0; i < length; ++i) {
    const auto& range = kRanges[std::uniform_int_distribution<int>(0, 4)(random)];
    const unsigned code = std::uniform_int_distribution<unsigned>(range.first, range.second)(random);
    if (code < 0x80) {
      text += static_cast<char>(code);
    } else if (code < 0x800) {
      text += static_cast<char>(0xC0 | (code >> 6));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      // The lead byte holds the top four bits and each byte after it six more: 0x20AC gives 0xE0 |
      // 0x2, 0x80 | 0x02 and 0x80 | 0x2C, that is E2 82 AC.
      text += static_cast<char>(0xE0 | (code >> 12));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (code >> 18));
      text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return text;
}

TEST_F(Utf8Test, BoundValuesAreUtf8) {
  using prolog::value;
  // Each part of the goal fails if its value is taken as bytes: Zoë is 3 characters in 4 bytes
  // with ë after the first two, and the string's first character must be the single code 0x20AC,
  // which takes three bytes.
  prolog::CGoalQuery query(
      "atom_length(A, 3), sub_atom(A, 2, 1, _, '\xC3\xAB'), string_code(1, S, 0x20AC), "
      "T = point('Zo\xC3\xAB', _), Out = A",
      module);
  ASSERT_TRUE(query.bind("A", value::atom("Zo\xC3\xAB"))
                  .bind("S", value::string("\xE2\x82\xAC"))
                  .bind("T", value::term("point('Zo\xC3\xAB', X)"))
                  .once());
  EXPECT_EQ(query["Out"], "Zo\xC3\xAB");
  // A text that is no UTF-8 is refused when it is bound, and binds nothing.
  for (const value& bad : {value::atom("Zo\xEB"), value::string("\xC3"), value::term("'\xFF'")}) {
    EXPECT_THROW(query.bind("A", bad), prolog::exception);
  }
  EXPECT_TRUE(query.once()) << "the values bound before stay";
}

TEST_F(Utf8Test, QuotedAtomsReadBackAsThemselves) {
  // The fixed seed gives the same texts on each run with the same standard library, so a failure
  // can be repeated.
  std::mt19937 random(42);
  // The loop stops at the first text that fails, since the EXPECT checks alone would let it go on.
  // A length of 0 is drawn too, which tests the empty atom.
  for (int round = 0; round < 1500 && !HasFailure(); ++round) {
    const std::string text = random_utf8(random, std::uniform_int_distribution<int>(0, 6)(random));
    const std::string quoted = prolog::quote_atom(text);
    // Read back by the library's own reader, as an argument of a goal, and
    // by the engine's.
    prolog::CGoalQuery query("A = f(" + quoted + "), arg(1, A, B), atom(B)", module);
    ASSERT_TRUE(query.once()) << quoted;
    EXPECT_EQ(query["B"], text) << quoted;
    // The frame releases the round's term references when it is discarded; without it they would
    // pile up over 1500 rounds.
    fid_t frame = PL_open_foreign_frame();
    term_t term = PL_new_term_ref();
    term_t argument = PL_new_term_ref();
    size_t length = 0;
    char* chars = nullptr;
    ASSERT_TRUE(PL_put_term_from_chars(term, REP_UTF8, quoted.size(), quoted.data())) << quoted;
    ASSERT_TRUE(PL_put_term(argument, term));
    ASSERT_TRUE(PL_is_atom(argument)) << quoted;
    // The length is asked for because a text may hold a NUL character, where a C string would end.
    ASSERT_TRUE(PL_get_nchars(argument, &length, &chars, CVT_ATOM | REP_UTF8));
    EXPECT_EQ(std::string(chars, length), text) << quoted;
    PL_discard_foreign_frame(frame);
  }
}

}  // namespace
