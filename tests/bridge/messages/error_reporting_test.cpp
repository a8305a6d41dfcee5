// Prolog errors reach the host as prolog::exception, carrying the text of
// Prolog's own message system.

#include <SWI-Prolog.h>
#include <gmock/gmock.h>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

class ErrorReportingTest : public InterpreterTest {};

using ::testing::HasSubstr;
using ::testing::StartsWith;

using prolog_test::thrown_message;

TEST_F(ErrorReportingTest, AnUnknownPredicateIsReportedByTheMessageSystem) {
  const std::string message = thrown_message([&] { prolog.query(module, "no_such_thing", {"a"}); });
  EXPECT_THAT(message, HasSubstr("Unknown procedure"));
  EXPECT_THAT(message, HasSubstr(module + ":no_such_thing/1"));
  EXPECT_THAT(message, StartsWith("Unknown procedure")) << "no context of the engine's entry point";
}

TEST_F(ErrorReportingTest, OnlyTheEngineEntryPointIsLeftOutOfAContext) {
  load("unknown_inside :- no_such_helper(1).\n"
       "named_context :- throw(error(type_error(integer, a), context(foo/2, _))).\n");
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "unknown_inside", {}); }),
              HasSubstr(module + ":no_such_helper/1"));
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "named_context", {}); }),
              StartsWith("foo/2: Type error"));
}

TEST_F(ErrorReportingTest, EveryKindOfPrologErrorArrivesAsPrologException) {
  load("wide(A) :- atom_codes(A, [0'x, 265]).\n"
       "raise(type) :- atom_length(f(x), _).\n"
       "raise(domain) :- open(somewhere, no_such_mode, _).\n"
       "raise(resource) :- throw(error(resource_error(memory), _)).\n"
       "raise(wrapped) :- throw(foo(type_error(a, b))).\n"
       "raise(plain) :- throw(foo).\n"
       "raise(wide) :- wide(A), type_error(integer, A).\n");
  const std::pair<const char*, const char*> cases[] = {
      {"type", "Type error"},
      {"domain", "Domain error"},
      {"resource", "Not enough resources"},
      {"wrapped", "foo(type_error(a,b))"},
      {"plain", "foo"},
      // A character outside ISO Latin-1 comes out as "?".
      {"wide", "`x?'"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, "raise", {c.first}); }), HasSubstr(c.second))
        << c.first;
  }
}

TEST_F(ErrorReportingTest, ASyntaxErrorInAGoalTextIsReported) {
  EXPECT_THAT(thrown_message([&] { prolog.assertz(module, "p", {"a("}); }), StartsWith("Syntax error"));
  EXPECT_THAT(thrown_message([&] { prolog.retractall(module, "p", {"'unclosed"}, 1); }),
              StartsWith("Syntax error"));
}

TEST_F(ErrorReportingTest, TheMessageStaysAfterLaterCalls) {
  prolog::exception first = [&] {
    try {
      prolog.query(module, "throw", {"first_error"});
    } catch (const prolog::exception& error) {
      return error;
    }
    throw std::logic_error("no exception");
  }();
  const std::string text = first.what();
  EXPECT_THAT(text, HasSubstr("first_error"));
  for (int i = 0; i < 100; ++i) {
    EXPECT_THROW(prolog.query(module, "throw", {"later_error_" + std::to_string(i)}), prolog::exception);
    prolog.assertz(module, "filler", {std::to_string(i)});
  }
  EXPECT_EQ(first.what(), text);
  const prolog::exception copy = first;
  EXPECT_STREQ(copy.what(), first.what());
}

// Each message is read through the engine's string buffer stack; left
// unreleased, about a million of them end the process with "Too many stacked
// strings".
TEST_F(ErrorReportingTest, MoreThanAMillionMessagesLeaveTheEngineRunning) {
  fid_t frame = PL_open_foreign_frame();
  term_t error = PL_new_term_ref();
  ASSERT_TRUE(PL_chars_to_term("error(type_error(integer, abc), _)", error));
  std::size_t total = 0;
  for (int i = 0; i < 1200000; ++i) {
    fid_t round = PL_open_foreign_frame();
    total += prolog::exception(PlException(PlTerm(error))).what()[0] == 'T';
    PL_discard_foreign_frame(round);
  }
  PL_discard_foreign_frame(frame);
  EXPECT_EQ(total, 1200000u);
  EXPECT_THROW(prolog.query(module, "throw", {"still_running"}), prolog::exception);
}

TEST_F(ErrorReportingTest, FailureIsNotAnError) {
  EXPECT_FALSE(prolog.query(module, "fail", {}));
  EXPECT_FALSE(prolog.query(module, "member", {"c", "[a,b]"}));
  EXPECT_TRUE(prolog.retractall(module, "nothing_here", {}, 2));
}

}  // namespace
