// Prolog errors reach the host as prolog::exception, carrying the text of
// Prolog's own message system.

#include <SWI-Prolog.h>
#include <gmock/gmock.h>

#include <chrono>
#include <thread>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

// Runs goals that fail, throw, overrun a limit or get interrupted, and checks what the host then
// catches: message text, kind and quoted term. Tests load small programs into the fixture's module
// or call built-ins directly, then either compare the text handed back by thrown_message or catch
// the exception themselves to look at kind() and term(). Later tests stretch the exception's
// lifetime, keeping it past further errors, copying it and carrying it to a thread that has no
// engine at first.
class ErrorReportingTest : public InterpreterTest {};

using ::testing::HasSubstr;
using ::testing::StartsWith;

using prolog_test::thrown_message;

TEST_F(ErrorReportingTest, AnUnknownPredicateIsReportedByTheMessageSystem) {
  // The argument list has one element, so the predicate looked up has arity 1, which is why the
  // message must name no_such_thing/1.
  const std::string message = thrown_message([&] { prolog.query(module, "no_such_thing", {"a"}); });
  EXPECT_THAT(message, HasSubstr("Unknown procedure"));
  EXPECT_THAT(message, HasSubstr(module + ":no_such_thing/1"));
  EXPECT_THAT(message, StartsWith("Unknown procedure")) << "no context of the engine's entry point";
}

TEST_F(ErrorReportingTest, OnlyTheEngineEntryPointIsLeftOutOfAContext) {
  // The second clause names foo/2 as its own context, so that prefix has to survive while the
  // entry point's is dropped. Stripping all contexts would pass the unknown-predicate test and
  // fail here.
  load("unknown_inside :- no_such_helper(1).\n"
       "named_context :- throw(error(type_error(integer, a), context(foo/2, _))).\n");
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "unknown_inside", {}); }),
              HasSubstr(module + ":no_such_helper/1"));
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "named_context", {}); }),
              StartsWith("foo/2: Type error"));
}

TEST_F(ErrorReportingTest, EveryKindOfPrologErrorArrivesAsPrologException) {
  // The argument of raise/1 picks the clause. Code 265 lies above 255, the last Latin-1 code, so
  // the atom built from x and 265 is reported as x followed by a question mark. In the wrapped
  // case type_error(a, b) sits inside foo rather than error/2, so the term itself is printed
  // instead of a type error message.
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
  // Arguments are parsed as Prolog text, so an unfinished compound or quoted atom raises before
  // any clause is added or removed.
  EXPECT_THAT(thrown_message([&] { prolog.assertz(module, "p", {"a("}); }), StartsWith("Syntax error"));
  EXPECT_THAT(thrown_message([&] { prolog.retractall(module, "p", {"'unclosed"}, 1); }),
              StartsWith("Syntax error"));
}

TEST_F(ErrorReportingTest, TheMessageStaysAfterLaterCalls) {
  // The lambda returns the exception by value, so it outlives the handler that caught it. The
  // logic_error covers a query that returns normally and makes the test fail there.
  prolog::exception first = [&] {
    try {
      prolog.query(module, "throw", {"first_error"});
    } catch (const prolog::exception& error) {
      return error;
    }
    throw std::logic_error("no exception");
  }();
  // A separate copy of the characters, taken before the loop, so the later comparison would notice
  // what() changing underneath.
  const std::string text = first.what();
  EXPECT_THAT(text, HasSubstr("first_error"));
  // Different texts and new facts give the engine reason to reuse its buffers; a message still
  // pointing into one would now read differently.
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
  // The outer frame keeps the parsed error term alive for all rounds, so it must be closed after
  // the loop.
  fid_t frame = PL_open_foreign_frame();
  term_t error = PL_new_term_ref();
  ASSERT_TRUE(PL_chars_to_term("error(type_error(integer, abc), _)", error));
  std::size_t total = 0;
  for (int i = 0; i < 1200000; ++i) {
    // Discarding a frame per round drops that round's term references; otherwise they would pile
    // up too and blur what is being measured.
    fid_t round = PL_open_foreign_frame();
    // Adds 1 when the message starts with the T of "Type error", so the total reaches 1200000 only
    // if every round produced its text.
    total += prolog::exception(PlException(PlTerm(error))).what()[0] == 'T';
    PL_discard_foreign_frame(round);
  }
  PL_discard_foreign_frame(frame);
  EXPECT_EQ(total, 1200000u);
  EXPECT_THROW(prolog.query(module, "throw", {"still_running"}), prolog::exception);
}

TEST_F(ErrorReportingTest, FailureIsNotAnError) {
  // An unprovable goal returns false without throwing, while retractall succeeds even with nothing
  // to remove.
  EXPECT_FALSE(prolog.query(module, "fail", {}));
  EXPECT_FALSE(prolog.query(module, "member", {"c", "[a,b]"}));
  EXPECT_TRUE(prolog.retractall(module, "nothing_here", {}, 2));
}

// Each kind from a real goal, and the term as writeq/1 writes it; the
// message stays the message system's.
TEST_F(ErrorReportingTest, EachErrorTellsItsKindAndItsTerm) {
  load("counted(N) :- N > 2, throw(done(N, 'a b')).\n"
       "forever :- repeat, fail.\n");
  // Expected terms stop before the context argument, whose variable names are not fixed. The
  // setarg index, 10^20, exceeds the largest 64-bit size_t, about 1.8 * 10^19, hence a
  // representation error. counted(3) passes N > 2 and throws a term outside error/2, so its kind
  // is other; the quotes kept around 'a b' show writeq's form.
  const struct {
    const char* goal;
    prolog::error_kind kind;
    const char* term;  // how the quoted term starts
  } cases[] = {
      {"atom_length(_, _)", prolog::error_kind::instantiation, "error(instantiation_error,"},
      {"atom_length(abc, foo)", prolog::error_kind::type, "error(type_error(integer,foo),"},
      {"open(somewhere, no_such_mode, _)", prolog::error_kind::domain, "error(domain_error(io_mode,no_such_mode),"},
      {"no_such_predicate(1)", prolog::error_kind::existence, "error(existence_error(procedure,"},
      {"assertz(atom_length(_, _))", prolog::error_kind::permission, "error(permission_error(modify,static_procedure,atom_length/2),"},
      {"setarg(100000000000000000000, f(a), b)", prolog::error_kind::representation, "error(representation_error(size_t),"},
      {"X is 1 / 0", prolog::error_kind::evaluation, "error(evaluation_error(zero_divisor),"},
      {"throw(error(resource_error(memory), _))", prolog::error_kind::resource, "error(resource_error(memory),"},
      {"term_to_atom(_, 'f(')", prolog::error_kind::syntax, "error(syntax_error("},
      {"throw(error(system_error(broken), _))", prolog::error_kind::system, "error(system_error(broken),"},
      {"counted(3)", prolog::error_kind::other, "done(3,'a b')"},
  };
  for (const auto& c : cases) {
    prolog::CGoalQuery query(c.goal, module);
    try {
      query.once();
      ADD_FAILURE() << c.goal << ": no exception";
    } catch (const prolog::exception& error) {
      EXPECT_EQ(error.kind(), c.kind) << c.goal << ": " << error.what();
      EXPECT_THAT(error.term(), StartsWith(c.term)) << c.goal;
      // The kind and term travel with a copy.
      const prolog::exception copy = error;
      EXPECT_EQ(copy.kind(), c.kind);
      EXPECT_EQ(copy.term(), error.term());
    }
  }

  prolog::CGoalQuery limited("forever", module);
  // The limit belongs to this query, not to the fixture's interpreter. The resulting term is a
  // bare atom, not wrapped in error/2.
  limited.set_time_limit(std::chrono::milliseconds(50));
  try {
    limited.once();
    ADD_FAILURE() << "no time limit";
  } catch (const prolog::exception& error) {
    EXPECT_EQ(error.kind(), prolog::error_kind::time_limit);
    EXPECT_EQ(error.term(), "time_limit_exceeded");
    EXPECT_STREQ(error.what(), "Time limit exceeded");
  }
}

TEST_F(ErrorReportingTest, AnInterruptedCallSaysSo) {
  load("forever :- repeat, fail.\n");
  prolog::CInterruptHandle handle;
  // interrupt() returns false while no call is running, so the watchdog retries until the query
  // has started; a single early attempt would leave forever looping.
  std::thread watchdog([handle] {
    while (!handle.interrupt()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  try {
    prolog.query(module, "forever", {});
    ADD_FAILURE() << "not interrupted";
  } catch (const prolog::exception& error) {
    EXPECT_EQ(error.kind(), prolog::error_kind::interrupted);
    EXPECT_EQ(error.term(), "'$aborted'");
  }
  watchdog.join();
}

TEST_F(ErrorReportingTest, ACopyOnAnotherThreadWritesItsTermWhereThereIsAnEngine) {
  prolog::CGoalQuery query("atom_length(abc, foo)", module);
  try {
    query.once();
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    // The capture copies the exception, so the new thread works on its own object. kind() answers
    // without an engine, but term() needs one to write the term and throws until the thread
    // creates it.
    std::thread([copy = error] {
      EXPECT_EQ(copy.kind(), prolog::error_kind::type);
      EXPECT_THROW(copy.term(), prolog::exception) << "no engine on this thread";
      prolog::CPrologEngine engine;
      EXPECT_THAT(copy.term(), StartsWith("error(type_error(integer,foo),context(system:atom_length/2,_"));
    }).join();
  }
}

TEST_F(ErrorReportingTest, TheLibrarysOwnRefusalsHaveNoTerm) {
  prolog::CGoalQuery query("true", module);
  std::thread([&] {
    // With an engine of its own, the thread is refused because the query was opened on another
    // thread, not for want of an engine. No Prolog error lies behind the refusal, so term() is
    // empty.
    prolog::CPrologEngine engine;
    try {
      query.once();
      ADD_FAILURE() << "stepped on another thread";
    } catch (const prolog::exception& error) {
      EXPECT_EQ(error.kind(), prolog::error_kind::other);
      EXPECT_EQ(error.term(), "");
    }
  }).join();
}

}  // namespace
