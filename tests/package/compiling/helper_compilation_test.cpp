// Compiling runs in the library's compiler program, a process of its own:
// the host is left as it was, a package compiled and loaded in one process
// means what its source means, the compilation sees only what its source
// sets, and what it prints reaches the host as the host's own messages do.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

#include <prolog/prolog.h>

#include "support/child_process.h"
#include "support/engine_environment.h"
#include "support/temporary_directory.h"
#include "support/thrown_message.h"

namespace {

using prolog_test::ChildResult;
using prolog_test::file_exists;
using prolog_test::run_child;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

const std::string kState = PROLOG_EMBED_TEST_STATE;

bool holds(const std::string& goal, const std::string& module) {
  return prolog::CGoalQuery(goal, module).once();
}

// package_scenarios in a child process; its standard output without the
// last line break.
std::string host(const std::vector<std::string>& arguments, const std::vector<std::string>& environment = {}) {
  const ChildResult result = run_child(PACKAGE_SCENARIOS, arguments, environment);
  EXPECT_TRUE(result.exited && result.exit_code == 0) << result.output << result.errors;
  std::string output = result.output;
  while (!output.empty() && output.back() == '\n') output.pop_back();
  return output;
}

TEST(HelperCompilationTest, CompilingLeavesTheHostAsItWas) {
  const TemporaryDirectory programs;
  write_file(programs.file("tabled.pl"),
             ":- module(compiled_tabled, [path/2]).\n:- table path/2.\n"
             "path(X, Y) :- path(X, Z), edge(Z, Y).\npath(X, Y) :- edge(X, Y).\n"
             "edge(a, b). edge(b, a).\n:- forall(path(a, _), true).\n");
  write_file(programs.file("rules.p"),
             ":- op(700, xfx, user:(===>)).\n"
             ":- create_prolog_flag(compiled_flag, yes, []).\n"
             ":- assertz(user:compiled_marker).\n"
             ":- initialization(assertz(user:compiled_initialization)).\n"
             ":- use_module(tabled).\n"
             ":- use_foreign_library(foreign(sha4pl)).\n"
             "rule(a ===> b).\n");
  const std::vector<std::string> probes = {
      "current_op(_, _, user:(===>))",
      "current_prolog_flag(compiled_flag, _)",
      "current_predicate(user:compiled_marker/0)",
      "current_predicate(user:compiled_initialization/0)",
      "current_module(compiled_tabled)",
      "current_foreign_library(foreign(sha4pl), _)",
      "source_file(F), sub_atom(F, _, _, 0, 'rules.p')",
      "current_module(M), current_predicate(M:rule/1)",
  };
  const std::string module = prolog_test::test_module();
  for (const std::string& probe : probes) ASSERT_FALSE(holds(probe, module)) << probe << " before";
  prolog::CInterpreter prolog;
  ASSERT_TRUE(prolog.qcompile(module, programs.file("rules.p")));
  for (const std::string& probe : probes) EXPECT_FALSE(holds(probe, module)) << probe;

  ASSERT_TRUE(prolog.consult(module, programs.file("rules.p.biq")));
  EXPECT_TRUE(holds("rule(a ===> b), user:compiled_marker, path(a, b)", module));
}

struct Program {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // the first is the source, main.p
  std::string goal;                                         // gives R
  std::string expected;                                     // the list of every R
};

// Loads `program` directly into module m in a host of its own, and through
// its package compiled for m: in the same host (`one_process`) or in two,
// from a working directory elsewhere; both give the source's answers.
void expect_as_loaded_directly(const Program& program, bool one_process) {
  const TemporaryDirectory top;
  const std::string sources = top.file("src"), elsewhere = top.file("run");
  boost::filesystem::create_directories(elsewhere);
  for (const auto& file : program.files) {
    boost::filesystem::create_directories(boost::filesystem::path(sources + "/" + file.first).parent_path());
    write_file(sources + "/" + file.first, file.second);
  }
  const std::string source = sources + "/main.p";
  EXPECT_EQ(host({"run", kState, elsewhere, "m", source, program.goal}), program.expected)
      << program.what << " (direct load)";
  if (one_process) {
    EXPECT_EQ(host({"compile-run", kState, elsewhere, "m", source, program.goal}), program.expected)
        << program.what;
  } else {
    ASSERT_EQ(host({"compile", kState, elsewhere, "m", source}), "compiled") << program.what;
    EXPECT_EQ(host({"run", kState, elsewhere, "m", source + ".biq", program.goal}), program.expected)
        << program.what;
  }
}

TEST(HelperCompilationTest, APackageCompiledAndLoadedInOneProcessMeansWhatItsSourceMeans) {
  const std::vector<Program> programs = {
      {"a foreign library",
       {{"main.p", ":- use_foreign_library(foreign(sha4pl)).\n"
                   "digest(R) :- sha_hash(abc, H, []), length(H, R).\n"}},
       "digest(R)", "[20]"},
      {"a tabled module",
       {{"main.p", ":- module(paths, [path/2]).\n:- table path/2.\n"
                   "path(X, Y) :- path(X, Z), edge(Z, Y).\npath(X, Y) :- edge(X, Y).\n"
                   "edge(a, b). edge(b, c). edge(c, a).\n"}},
       "call_with_inference_limit(findall(Y, path(a, Y), L), 100000, Done), "
       "(Done == inference_limit_exceeded -> R = Done ; msort(L, R))",
       "[[a,b,c]]"},
      {"a directive of an included file",
       {{"main.p", ":- include(parts/part).\nfact(main).\n"},
        {"parts/part.pl", ":- assertz(user:included_directive_ran).\nfact(part).\n"}},
       "aggregate_all(count, user:included_directive_ran, R)", "[1]"},
      {"the context module of @/2",
       {{"main.p", ":- module(qcall, [at_context/1]).\n:- op(900, xfx, @).\n"
                   ":- module_transparent qm:qm/1.\nqm:qm(C) :- context_module(C).\n"
                   "at_context(C) :- qm:qm(C)@qm2.\n"}},
       "at_context(R)", "[qm2]"},
  };
  for (const Program& program : programs) expect_as_loaded_directly(program, true);
}

// A non-module program is compiled in the module it is compiled for, as a
// direct load puts it there: no module of another name reaches what the
// program builds from its module while it is compiled (names, CHR's
// stores and their set-up for other threads).
TEST(HelperCompilationTest, ANonModuleProgramIsCompiledInItsOwnModule) {
  const std::vector<Program> programs = {
      {"a name made from the module",
       {{"main.p", "term_expansion(tagged(X), tag(M, X)) :- prolog_load_context(module, M).\n"
                   "tagged(one).\n"}},
       "tag(R, one)", "[m]"},
      {"CHR constraints on another thread",
       {{"main.p", ":- use_module(library(chr)).\n:- chr_constraint item/1.\n"
                   "item(X) \\ item(X) <=> true.\n"
                   "count(N) :- findall(X, find_chr_constraint(item(X)), L), length(L, N).\n"}},
       "thread_self(Me), thread_create((catch((item(a), item(a), item(b), count(N)), E, N = E), "
       "thread_send_message(Me, N)), T, []), thread_get_message(R), thread_join(T, _)",
       "[2]"},
  };
  for (const Program& program : programs) {
    expect_as_loaded_directly(program, true);
    expect_as_loaded_directly(program, false);
  }
}

// A package means what its source means in a fresh runtime: an operator the
// host defined in the module is not there while the source is compiled,
// and the source's own directive is.
TEST(HelperCompilationTest, WhatTheHostSetInTheModuleIsNotSeenWhileCompiling) {
  const TemporaryDirectory programs;
  const std::string module = prolog_test::test_module();
  prolog::CInterpreter prolog;
  ASSERT_TRUE(holds("op(700, xfx, ===>)", module));
  write_file(programs.file("uses.p"), "rule(a ===> b).\n");
  const std::string error = prolog_test::thrown_message([&] { prolog.qcompile(module, programs.file("uses.p")); });
  EXPECT_NE(error.find("uses.p:1:"), std::string::npos) << error;
  EXPECT_NE(error.find("Syntax error: Operator expected"), std::string::npos) << error;

  write_file(programs.file("declares.p"), ":- op(700, xfx, ===>).\nrule(a ===> b).\n");
  ASSERT_TRUE(prolog.qcompile(module, programs.file("declares.p")));
  ASSERT_TRUE(prolog.consult(module, programs.file("declares.p.biq")));
  EXPECT_TRUE(holds("rule(X), X =.. [===>, a, b]", module));
}

// Without a handler the compilation's messages go to the standard error the
// compiler program shares with the host; with one, to the handler alone.
TEST(HelperCompilationTest, MessagesOfTheCompilationReachTheHostsHandler) {
  const TemporaryDirectory programs;
  const std::string source = programs.file("rules.p");
  write_file(source, "fact(a).\nrule(X) :- fact(Y).\n");
  const std::string warning = "Warning: " + source + ":2:\nWarning:    Singleton variables: [X,Y]";

  const ChildResult plain = run_child(PACKAGE_SCENARIOS, {"compile", kState, programs.path(), "m", source});
  EXPECT_EQ(plain.output, "compiled\n");
  EXPECT_NE(plain.errors.find(warning), std::string::npos) << plain.errors;

  const ChildResult handled =
      run_child(PACKAGE_SCENARIOS, {"compile", kState, programs.path(), "m", source}, {"PACKAGE_SCENARIOS_HANDLER=1"});
  EXPECT_EQ(handled.output, "handler warning: " + warning + "\ncompiled\n");
  EXPECT_EQ(handled.errors, "");
}

// PROLOG_EMBED_COMPILER names the compiler program; where it names none,
// the compilation is refused with an exception naming it, and nothing is
// written.
TEST(HelperCompilationTest, TheEnvironmentCanNameTheCompilerProgram) {
  const TemporaryDirectory programs;
  const std::string source = programs.file("rules.p");
  write_file(source, "fact(a).\n");
  const std::string missing = programs.file("no-such-compiler");
  EXPECT_EQ(host({"compile", kState, programs.path(), "m", source}, {"PROLOG_EMBED_COMPILER=" + missing}),
            "exception: qcompile/1: file `'" + missing +
                "'' does not exist (the compiler program of prolog-embed; the environment variable "
                "PROLOG_EMBED_COMPILER can name it)");
  EXPECT_FALSE(file_exists(source + ".iq"));
  EXPECT_FALSE(file_exists(source + ".biq"));

  const std::string copy = programs.file("compiler");
  boost::filesystem::copy_file(PROLOG_EMBED_TEST_COMPILER, copy);
  EXPECT_EQ(host({"compile", kState, programs.path(), "m", source}, {"PROLOG_EMBED_COMPILER=" + copy}), "compiled");
  EXPECT_EQ(host({"run", kState, programs.path(), "m", source + ".biq", "fact(R)"}), "[a]");
}

}  // namespace
