// Inputs a host may pass that once ended its process, named other files
// than the ones given, or changed the goal an operation runs. Each is
// refused with prolog::exception and the engine stays usable.

#include <gmock/gmock.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"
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

// The routes by which a goal reaches the system's own thread_exit/1 and
// thread_join/1,2; %s stands for the arguments.
const char* const kSystemRoutes[] = {
    "%s",                                  // by name, compiled in a clause
    "system:%s",                           // qualified
    "(M = system, M:%s)",                  // a module chosen at run time
    "(G = %s, call(G))",                   // a goal made at run time
    "(G = %s, call(system:G))",
    "(G = %s, G =.. [N|As], apply(system:N, As))",
    "(G = %s, G =.. L, append(Front, [Last], L), Closure =.. Front, call(system:Closure, Last))",
};

std::string route_clause(const char* route, const std::string& goal, int number) {
  std::string body = route;
  body.replace(body.find("%s"), 2, goal);
  return "route" + std::to_string(number) + " :- " + body + ".\n";
}

TEST_F(HostileInputTest, NoRouteToHaltOrThreadExitEndsTheHost) {
  // thread_exit/1 on a host thread by the routes its first guards missed
  // crashed the process.
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  std::atexit(fail_on_exit);
  g_exit_is_a_failure = true;
  std::string routes;
  int count = 0;
  for (const char* route : kSystemRoutes) routes += route_clause(route, "thread_exit(x)", count++);
  load(routes +
       "by_module(M) :- M:halt.\n"
       "by_call :- G = halt(3), call(system:G).\n"
       "own_thread(Status) :- thread_create(thread_exit(done), Id), thread_join(Id, Status).\n"
       "by_prolog_thread(Status) :- thread_create(system:thread_exit(done), Id),\n"
       "    thread_join(Id, Status).\n"
       "signalled :- thread_self(Me), thread_create(thread_signal(Me, thread_exit(x)), Id),\n"
       "    thread_join(Id, _), sleep(0.01).\n");
  // halt/1 of the system fails instead; definitions a program reaches by
  // name refuse with an exception.
  EXPECT_FALSE(prolog.query(module, "by_module", {"system"}));
  EXPECT_FALSE(prolog.query(module, "by_call", {}));
  EXPECT_FALSE(prolog.query("system", "halt", {}));
  for (int route = 0; route < count; ++route) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, "route" + std::to_string(route), {}); }),
                HasSubstr("The thread is the host's"))
        << kSystemRoutes[route];
  }
  // From the host: by name in any module, in module system, as a goal text.
  for (const std::string& in : {module, std::string("system")}) {
    EXPECT_THAT(thrown_message([&] { prolog.query(in, "thread_exit", {"x"}); }),
                HasSubstr("The thread is the host's"))
        << in;
  }
  for (const char* goal : {"thread_exit(x)", "system:thread_exit(x)"}) {
    EXPECT_THAT(thrown_message([&] { prolog::CGoalQuery(goal, module).once(); }),
                HasSubstr("The thread is the host's"))
        << goal;
    EXPECT_THAT(thrown_message([&] { prolog::CGoalQuery(goal, "system").once(); }),
                HasSubstr("The thread is the host's"))
        << goal;
  }
  // Another thread asking a host thread to exit.
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "signalled", {}); }),
              HasSubstr("The thread is the host's"));
  // A thread that Prolog made still ends by thread_exit/1.
  EXPECT_TRUE(holds("own_thread(exited(done))"));
  EXPECT_TRUE(holds("by_prolog_thread(exited(done))"));
  g_exit_is_a_failure = false;
}

// A thread that joined itself waited for ever: neither a goal limit nor an
// interrupt reaches a thread blocked in the engine's join. A join the
// engine refuses (a detached thread, one being joined already) kept the
// engine's thread lock, so that the next thread made never started.
TEST_F(HostileInputTest, AJoinTheEngineWouldNeverEndIsRefused) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(60));
  const int count = static_cast<int>(sizeof kSystemRoutes / sizeof kSystemRoutes[0]);
  // Each route clause joins the thread that runs it.
  std::string self_routes;
  for (int route = 0; route < count; ++route) {
    self_routes += "self" + std::to_string(route) + " :- thread_self(Me), route" +
                   std::to_string(route) + "_(Me).\n";
  }
  std::string with_argument;
  for (int route = 0; route < count; ++route) {
    std::string clause = route_clause(kSystemRoutes[route], "thread_join(Me, _)", route);
    clause.replace(clause.find(" :- "), 4, "_(Me) :- ");
    with_argument += clause;
  }
  load(with_argument + self_routes +
       "join_main :- thread_join(main).\n"
       "join_main_qualified :- system:thread_join(main).\n"
       "join_detached :- thread_create(sleep(0.2), Id, [detached(true)]), thread_join(Id, _).\n"
       "join_twice :- thread_create(sleep(0.5), Id), thread_self(Me),\n"
       "    thread_create((sleep(0.1), catch(thread_join(Id, _), E, true), thread_send_message(Me, E)), J),\n"
       "    thread_join(Id, _), thread_get_message(E), thread_join(J, _), nonvar(E), throw(E).\n"
       "join_other(Status) :- thread_create(true, Id), thread_join(Id, Status).\n");
  for (int route = 0; route < count; ++route) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, "self" + std::to_string(route), {}); }),
                HasSubstr("A thread cannot wait for its own end"))
        << kSystemRoutes[route];
  }
  for (const char* predicate : {"join_main", "join_main_qualified"}) {
    EXPECT_THAT(thrown_message([&] { prolog.query(module, predicate, {}); }),
                HasSubstr("A thread cannot wait for its own end"))
        << predicate;
  }
  EXPECT_THAT(thrown_message([&] { prolog.query("system", "thread_join", {"main"}); }),
              HasSubstr("A thread cannot wait for its own end"));
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "join_detached", {}); }),
              HasSubstr("Cannot join detached thread"));
  EXPECT_THAT(thrown_message([&] { prolog.query(module, "join_twice", {}); }),
              HasSubstr("Already being joined"));
  // Threads are still made and joined afterwards.
  EXPECT_TRUE(holds("join_other(true)"));
}

// The engine gives a thread's number back inside its join, before the guard
// takes its claim on that number away: a thread another thread made just
// then could get the number, and its join was refused as "Already being
// joined". Half the host threads join by alias, whose claims cannot be told
// apart by the thread's handle.
TEST_F(HostileInputTest, ThreadsJoinedFromSeveralThreadsAtOnceAreNeverRefused) {
  PROLOG_TEST_IN_CHILD_PROCESS(std::chrono::seconds(120));
  load("churn :- forall(between(1, 50, _),\n"
       "    ( thread_create(true, T, []), thread_join(T, true) )).\n"
       "churn_aliased :- thread_self(Me), forall(between(1, 50, N),\n"
       "    ( format(atom(A), '~w_~w', [Me, N]), thread_create(true, _, [alias(A)]),\n"
       "      thread_join(A, true) )).\n");
  std::mutex mutex;
  std::vector<std::string> refusals;
  std::vector<std::thread> threads;
  for (const char* predicate : {"churn", "churn_aliased", "churn", "churn_aliased"}) {
    threads.emplace_back([&, predicate] {
      prolog::CPrologEngine engine;
      prolog::CInterpreter interpreter;
      for (int round = 0; round < 200; ++round) {
        std::string refusal;
        try {
          if (!interpreter.query(module, predicate, {})) refusal = "failed";
        } catch (const prolog::exception& error) {
          refusal = error.what();
        }
        if (!refusal.empty()) {
          std::lock_guard<std::mutex> lock(mutex);
          refusals.push_back(std::string(predicate) + ": " + refusal);
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_THAT(refusals, ::testing::IsEmpty());
}

}  // namespace
