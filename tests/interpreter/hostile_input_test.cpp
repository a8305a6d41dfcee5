// Inputs a host may pass that once ended its process, named other files
// than the ones given, or changed the goal an operation runs. Each is
// refused with prolog::exception and the engine stays usable.

#include <gmock/gmock.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

class HostileInputTest : public InterpreterTest {};

using ::testing::HasSubstr;
using prolog_test::thrown_message;

TEST_F(HostileInputTest, MoreArgumentsThanAPredicateCanHaveAreRefused) {
  load("two(_, _).\n");
  for (std::size_t count : {1025u, 10000u, 50000u, 200000u}) {
    const std::vector<std::string> args(count, "a");
    EXPECT_THAT(thrown_message([&] { prolog.query(module, "p", args); }),
                HasSubstr("max_procedure_arity"))
        << count;
    EXPECT_THAT(thrown_message([&] { prolog.assertz(module, "p", args); }),
                HasSubstr("max_procedure_arity"))
        << count;
  }
  for (int arity : {1025, 100000000, INT_MAX}) {
    EXPECT_THAT(thrown_message([&] { prolog.retractall(module, "p", {}, arity); }),
                HasSubstr("max_procedure_arity"))
        << arity;
  }
  EXPECT_TRUE(prolog.query(module, "two", {"a", "b"}));
  EXPECT_TRUE(prolog.retractall(module, "p", {}, 1024)) << "the largest arity is allowed";
}

TEST_F(HostileInputTest, AFileNameWithANulIsRefusedEverywhere) {
  const std::string truncated = directory.file("x");
  prolog_test::write_file(truncated, "loaded(truncated).\n");
  prolog_test::write_file(truncated + ".p", "loaded(source).\n");
  const std::string name = truncated + std::string(1, '\0') + ".iq";
  EXPECT_THAT(thrown_message([&] { prolog.consult(module, name); }), HasSubstr("NUL"));
  EXPECT_THAT(thrown_message([&] { prolog.consult(module, truncated + std::string(1, '\0') + "y"); }),
              HasSubstr("NUL"));
  EXPECT_THAT(thrown_message([&] { prolog.qcompile(module, name); }), HasSubstr("NUL"));
  const std::string state = directory.file("out");
  EXPECT_THAT(thrown_message([&] { prolog.qsave(module, state + std::string(1, '\0') + ".state"); }),
              HasSubstr("NUL"));
  EXPECT_FALSE(prolog_test::file_exists(state));
  EXPECT_FALSE(prolog_test::file_exists(truncated + ".p.iq"));
  EXPECT_TRUE(holds("\\+ catch(loaded(_), _, fail)")) << "nothing was loaded";
}

// Argument texts that close their argument and open another term, each
// bracketed differently. The one-term check once read the fact inside a
// wrapper term and took its first argument, so that some of these
// asserted fact(a) and dropped the rest.
const char* const kNastyArguments[] = {
    "a)), '$x'((b",
    "a)), '$single'((b",
    "a)) , (('$single'(b",
    "a)), fact((b",
    "a)) :- ((b",
    "a)) ; ((b",
    "a)) + ((b",
    "a) + (b",
    "a), fact(b",
    "a)), x:fact((b",
    "a)), 0'(, ((b",
    "a)), \"))\", ((b",
    "a)), ')', ((b",
    "a)) /* )) */, ((b",
    "a)) % ))\n, ((b",
    "f(a",
    "[a",
    "{a",
    "a)",
    "a]",
    ".",  // no term alone, though the atom '.' inside brackets
};

TEST_F(HostileInputTest, NoArgumentTextReachesOutsideItsArgument) {
  for (const char* argument : kNastyArguments) {
    EXPECT_THROW(prolog.assertz(module, "fact", {argument}), prolog::exception) << argument;
    EXPECT_THROW(prolog.assertz(module, "fact", {"x", argument}), prolog::exception) << argument;
    EXPECT_THROW(prolog.assertz(module, "fact", {argument, "y"}), prolog::exception) << argument;
    EXPECT_THROW(prolog.retractall(module, "fact", {argument}, 1), prolog::exception) << argument;
  }
  // Two texts whose brackets pair up only with each other.
  EXPECT_THROW(prolog.assertz(module, "fact", {"f(x", "y),z"}), prolog::exception);
  EXPECT_THROW(prolog.assertz(module, "fact", {"x %", "\ny, z"}), prolog::exception);
  EXPECT_TRUE(holds("\\+ catch(fact(_), _, fail), \\+ catch(fact(_, _), _, fail)"))
      << "nothing was asserted";
  ASSERT_TRUE(prolog.assertz(module, "keep", {"1"}));
  EXPECT_THROW(prolog.retractall(module, "keep", {"_)), '$single'((x"}, 1), prolog::exception);
  EXPECT_TRUE(holds("keep(1)")) << "nothing was retracted";
}

TEST_F(HostileInputTest, ArgumentTextsThatAreOneTermEachStillWork) {
  const char* const fine[] = {
      "')'", "\"a), b(\"", "0')", "f(a, [b, c])", "{a, b}", "a /* ) */", "a % )\n",
      "'$single'(x)", "(a :- b)", "- 1", "[a|T]", "\"\"",
  };
  for (const char* argument : fine) {
    EXPECT_TRUE(prolog.assertz(module, "fine", {argument})) << argument;
  }
  EXPECT_TRUE(holds("aggregate_all(count, fine(_), 12)"));
  EXPECT_TRUE(holds("fine(')'), fine(\"a), b(\"), fine(0')), fine(f(a, [b, c]))"));
  ASSERT_TRUE(prolog.assertz(module, "pair", {"f(X, ')')", "[X]"}));
  EXPECT_TRUE(holds("pair(f(1, ')'), L), L == [1]")) << "variables are shared across the texts";
  ASSERT_TRUE(prolog.retractall(module, "pair", {"f(_, ')')"}, 2));
  EXPECT_TRUE(holds("\\+ pair(_, _)"));
}

TEST_F(HostileInputTest, APredicateTextMayCarryItsOwnModule) {
  const std::string other = module + "_other";
  ASSERT_TRUE(prolog.assertz(module, other + ":qq", {"a"}));
  EXPECT_TRUE(prolog.query(other, "qq", {"a"}));
  ASSERT_TRUE(prolog.retractall(module, other + ":qq", {}, 1));
  EXPECT_FALSE(prolog.query(other, "qq", {"a"}));
  // A qualification that an argument text brings is still refused.
  EXPECT_THROW(prolog.assertz(module, "qq", {"a), " + other + ":qq(b"}), prolog::exception);
  EXPECT_THROW(prolog.assertz(module, other + ":qq", {"a)), " + other + ":qq((b"}),
               prolog::exception);
  EXPECT_FALSE(prolog.query(other, "qq", {"b"}));
}

// halt/1 reached by a route the program's own definitions never see once
// ended the process with status 0, and thread_exit/1 on a thread of the
// host's crashed it. An exit while this test runs would end the test
// program with that status, so it is made a failure here.
bool g_exit_is_a_failure = false;

void fail_on_exit() {
  if (!g_exit_is_a_failure) return;
  std::fputs("the process ended in the middle of the test\n", stderr);
  std::_Exit(1);
}

TEST_F(HostileInputTest, NoRouteToHaltOrThreadExitEndsTheHost) {
  std::atexit(fail_on_exit);
  g_exit_is_a_failure = true;
  load("by_module(M) :- M:halt.\n"
       "by_call :- G = halt(3), call(system:G).\n"
       "exit_here :- thread_exit(x).\n"
       "exit_by_call :- G = thread_exit(x), call(G).\n"
       "own_thread(Status) :- thread_create(thread_exit(done), Id), thread_join(Id, Status).\n");
  // halt/1 of the system fails instead; definitions a program reaches by
  // name refuse with an exception.
  EXPECT_FALSE(prolog.query(module, "by_module", {"system"}));
  EXPECT_FALSE(prolog.query(module, "by_call", {}));
  EXPECT_FALSE(prolog.query("system", "halt", {}));
  for (const char* predicate : {"exit_here", "exit_by_call"}) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, predicate, {}); }),
                HasSubstr("The thread is the host's"))
        << predicate;
  }
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "thread_exit", {"x"}); }),
              HasSubstr("The thread is the host's"));
  EXPECT_THAT(thrown_message([&] { prolog::CGoalQuery("thread_exit(x)", module).once(); }),
              HasSubstr("The thread is the host's"));
  // A thread that Prolog made still ends by thread_exit/1.
  EXPECT_TRUE(holds("own_thread(exited(done))"));
  g_exit_is_a_failure = false;
}

// A thread that joined itself waited for ever: neither a goal limit nor an
// interrupt reaches a thread blocked in the engine's join.
TEST_F(HostileInputTest, AThreadThatWouldWaitForItsOwnEndIsRefused) {
  load("join_self :- thread_self(T), thread_join(T, _).\n"
       "join_main :- thread_join(main).\n"
       "join_other(Status) :- thread_create(true, Id), thread_join(Id, Status).\n");
  for (const char* predicate : {"join_self", "join_main"}) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, predicate, {}); }),
                HasSubstr("A thread cannot wait for its own end"))
        << predicate;
  }
  EXPECT_TRUE(holds("join_other(true)"));
}

}  // namespace
