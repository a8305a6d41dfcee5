// A packaged program means what its source means: each program is loaded
// once with the engine's own consult/1 of the source and once through
// qcompile and the package, each in a fresh host process whose working
// directory is elsewhere, and the answers are compared.

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <utility>
#include <vector>

#include "support/child_process.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::run_child;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

struct Program {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // the first is the source, main.p
  std::string goal;                                         // gives R
  std::string expected;                                     // the list of every R
};

class PackageFidelityTest : public ::testing::Test {
 protected:
  std::string host(const std::vector<std::string>& arguments) {
    const prolog_test::ChildResult result = run_child(PACKAGE_SCENARIOS, arguments);
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.output << result.errors;
    std::string output = result.output;
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }

  // Loads `program` both ways and checks that both give what it expects.
  void check(const Program& program) {
    const TemporaryDirectory top;
    const std::string sources = top.file("src"), elsewhere = top.file("run");
    boost::filesystem::create_directories(sources);
    boost::filesystem::create_directories(elsewhere);
    for (const auto& file : program.files) {
      boost::filesystem::create_directories(boost::filesystem::path(sources + "/" + file.first).parent_path());
      write_file(sources + "/" + file.first, file.second);
    }
    const std::string state = PROLOG_EMBED_TEST_STATE;
    const std::string source = sources + "/main.p";

    const std::string direct = host({"run", state, elsewhere, "m", source, program.goal});
    ASSERT_EQ(host({"compile", state, elsewhere, "c", source}), "compiled") << program.what;
    const std::string packaged = host({"run", state, elsewhere, "m", sources + "/main.p.biq", program.goal});
    EXPECT_EQ(direct, program.expected) << program.what << " (direct load)";
    EXPECT_EQ(packaged, direct) << program.what;
  }

  void check_all(const std::vector<Program>& programs) {
    for (const Program& program : programs) check(program);
  }
};

TEST_F(PackageFidelityTest, DirectivesThatChangeReading) {
  check_all({
      {"var_prefix flag",
       {{"main.p", ":- set_prolog_flag(var_prefix, true).\nt(Foo).\n"}},
       "t(X), atom(X), R = X", "[Foo]"},
      {"double_quotes flag",
       {{"main.p", ":- set_prolog_flag(double_quotes, codes).\nt(\"ab\").\n"}},
       "t(R)", "[[97,98]]"},
      {"back_quotes flag",
       {{"main.p", ":- set_prolog_flag(back_quotes, string).\nt(`ab`).\n"}},
       "t(X), (string(X) -> R = string ; R = other)", "[string]"},
      {"rational_syntax flag",
       {{"main.p", ":- set_prolog_flag(rational_syntax, natural).\nt(1/3).\n"}},
       "t(X), (rational(X), \\+ integer(X) -> R = rational ; R = other)", "[rational]"},
      {"operators from an included file",
       {{"main.p", ":- include(ops).\nrule(a ===> b).\n"}, {"ops.pl", ":- op(700, xfx, ===>).\n"}},
       "rule(X), X =.. R", "[[===>,a,b]]"},
      {"Latin-1 encoding",
       {{"main.p", ":- encoding(iso_latin_1).\nword('caf\xe9').\n"}},
       "word(W), atom_codes(W, R)", "[[99,97,102,233]]"},
      {"conditional compilation",
       {{"main.p",
         ":- if(fail).\n:- include(missing).\nbad syntax ( .\n:- elif(true).\nok(elif).\n"
         ":- else.\nok(else).\n:- endif.\n"}},
       "ok(R)", "[elif]"},
      {"quasi-quotation syntax of the program's own",
       {{"main.p",
         ":- use_module(library(quasi_quotations)).\n:- quasi_quotation_syntax(shout).\n"
         "shout(Content, _, _, Upper) :- with_quasi_quotation_input(Content, In, read_string(In, _, S)),\n"
         "  string_upper(S, Upper).\nt({|shout||hello|}).\n"}},
       "t(R)", "[HELLO]"},
  });
}

TEST_F(PackageFidelityTest, ExpansionsAndLibraries) {
  check_all({
      {"term expansion",
       {{"main.p", "term_expansion(gen(N), Cs) :- findall(num(I), between(1, N, I), Cs).\ngen(3).\n"}},
       "num(R)", "[1,2,3]"},
      {"goal expansion",
       {{"main.p", "goal_expansion(answer(X), X = 42).\nt(R) :- answer(R).\n"}}, "t(R)", "[42]"},
      {"arithmetic function",
       {{"main.p", ":- arithmetic_function(twice/1).\ntwice(X, Y) :- Y is 2 * X.\nt(R) :- R is twice(21).\n"}},
       "t(R)", "[42]"},
      {"DCG rules",
       {{"main.p", "greeting --> [hello], who.\nwho --> [world].\nwho --> [you].\n"}},
       "phrase(greeting, [hello, R])", "[world,you]"},
      {"a setting with an environment reference",
       {{"main.p",
         ":- use_module(library(settings)).\n"
         ":- setting(version, atom, env('PROLOG_EMBED_TEST_UNSET', fallback), 'A setting').\n"
         "t(R) :- setting(version, R).\n"}},
       "t(R)", "[fallback]"},
      {"a quasi-quotation syntax from a library",
       {{"main.p", ":- use_module(library(strings)).\nt(X) :- X = {|string||hello|}.\n"}},
       "t(X), string(X), R = X", "[hello]"},
      {"a library the program loads",
       {{"main.p", ":- use_module(library(dcg/basics)).\nt(R) :- phrase(integer(R), `42`).\n"}},
       "t(R)", "[42]"},
      // The engine's own compiled form put the first clause into the
      // library's predicate, for every module, and lost it from the program.
      {"a predicate of the program's own that a library it loads also exports",
       {{"main.p",
         ":- use_module(library(lists)).\n"
         "last(first, clause).\nlast(second, clause).\n"}},
       "findall(X-Y, last(X, Y), Own), lists:last([a, b], Library), R = Own-Library",
       "[[first-clause,second-clause]-b]"},
      {"a non-terminal of the program's own that a library it loads also exports",
       {{"main.p",
         ":- use_module(library(dcg/basics)).\n"
         "blanks --> [own].\nblanks --> [].\n"}},
       "phrase(blanks, [own]), phrase(dcg_basics:blanks, `  `), R = both", "[both]"},
      // A load reports the error of an expansion and skips the directive;
      // compiling tried the next expansion instead, which ran it.
      {"a library's expansion of a directive that raises an error",
       {{"main.p", ":- use_module(shouting).\n:- shout(good).\n:- shout(bad).\n"},
        {"shouting.pl",
         ":- module(shouting, []).\n:- multifile system:term_expansion/2.\n"
         "system:term_expansion((:- shout(X)), _) :- X == bad, throw(error(domain_error(quiet, X), _)).\n"
         "system:term_expansion((:- shout(X)), (:- assertz(said(X)))).\n"}},
       "findall(X, catch(said(X), _, fail), R)", "[[good]]"},
  });
}

TEST_F(PackageFidelityTest, DirectivesActInTheModuleLoadedInto) {
  check_all({
      {"assertz in a directive",
       {{"main.p", ":- assertz(marker(here)).\n"}},
       "marker(X), (catch(user:marker(_), _, fail) -> R = user-X ; R = X)", "[here]"},
      {"dynamic declaration",
       {{"main.p", ":- dynamic counter/1.\ncounter(0).\n"}},
       "retract(counter(R)), assertz(counter(1))", "[0]"},
      {"initialization goal",
       {{"main.p", ":- initialization(assertz(inited(yes))).\n"}}, "inited(R)", "[yes]"},
      {"module of the load context",
       {{"main.p", ":- prolog_load_context(module, M), assertz(loaded_into(M)).\n"}},
       "loaded_into(R)", "[m]"},
      {"a module file",
       {{"main.p", ":- module(mm, [p/1]).\np(X) :- q(X).\nq(one).\n"}}, "p(R)", "[one]"},
  });
}

TEST_F(PackageFidelityTest, RelativeLoadsResolveBesideTheSource) {
  check_all({
      {"ensure_loaded, use_module and consult of files beside the source",
       {{"main.p", ":- ensure_loaded(helper).\n:- use_module(lib/mod).\n:- consult(other).\n"},
        {"helper.pl", "helper(h).\n"},
        {"lib/mod.pl", ":- module(mod, [m1/1]).\nm1(m).\n"},
        {"other.pl", "other(o).\n"}},
       "helper(X), m1(Y), other(Z), R = [X, Y, Z]", "[[h,m,o]]"},
      {"a relative load inside a condition, and absolute_file_name",
       {{"main.p",
         ":- ( exists_file(nothing) -> true ; ensure_loaded(helper) ).\n"
         ":- absolute_file_name(helper, F, [file_type(prolog), access(read)]), file_base_name(F, B),\n"
         "   assertz(found(B)).\n"},
        {"helper.pl", "helper(h).\n"}},
       "helper(X), found(Y), R = X-Y", "[h-helper.pl]"},
      {"the load context directory",
       {{"main.p", ":- prolog_load_context(directory, D), file_base_name(D, B), assertz(dir(B)).\n"}},
       "dir(R)", "[src]"},
      {"source_file names the source or the package",
       {{"main.p", "t.\n"}},
       "source_file(m:t, F), file_base_name(F, R)", "[main.p]"},
  });
}

// What prolog_load_context/2 and the load input give a directive, as a
// direct load of the source gives them.
TEST_F(PackageFidelityTest, DirectivesSeeTheLoadContextOfTheSource) {
  check_all({
      {"a directive that reads the next term of its file as data",
       {{"main.p",
         ":- prolog_load_context(stream, S), read_term(S, T, []), assertz(data(T)).\n"
         "hidden(term).\nvisible.\n"}},
       "data(T), (catch(hidden(_), _, fail) -> H = defined ; H = read), visible, R = T-H",
       "[hidden(term)-read]"},
      {"a directive that reads the rest of its file, which is no Prolog",
       {{"main.p",
         "t.\n:- prolog_load_context(stream, S), read_string(S, _, Rest), assertz(rest(Rest)).\n"
         "free text ( that no reader takes.\n"}},
       "rest(S), string_codes(S, R)", "[[10,102,114,101,101,32,116,101,120,116,32,40,32,116,104,97,116,32,110,111,"
                                      "32,114,101,97,100,101,114,32,116,97,107,101,115,46,10]]"},
      {"the directive's term, variable names and positions",
       {{"main.p",
         "t.\n\n"
         ":- prolog_load_context(term, T), prolog_load_context(variable_names, Vs),\n"
         "   maplist(arg(1), Vs, Names), prolog_load_context(term_position, P),\n"
         "   stream_position_data(line_count, P, Line),\n"
         "   prolog_load_context(stream, S), stream_property(S, position(SP)),\n"
         "   stream_position_data(char_count, SP, Char), line_count(S, SLine),\n"
         "   assertz(seen(T, Names, Line, Char, SLine)).\n"}},
       "seen(T, Ns, L, C, SL), R = [T, Ns, L, C, SL]",
       "[[[],[T,Vs,Names,P,Line,S,SP,Char,SLine],3,378,8]]"},
      {"the source, file and directory of the load",
       {{"main.p",
         ":- prolog_load_context(source, S), prolog_load_context(file, F),\n"
         "   prolog_load_context(directory, D), source_location(L, _),\n"
         "   maplist(file_base_name, [S, F, D, L], Bs), assertz(names(Bs)).\n"}},
       "names(R)", "[[main.p,main.p,src,main.p]]"},
  });
}

// Directives in an included file see that file, and its directory is where
// their relative loads look.
TEST_F(PackageFidelityTest, DirectivesOfAnIncludedFileSeeThatFile) {
  check_all({
      {"an included file in a subdirectory",
       {{"main.p", ":- include(sub/part).\n"},
        {"sub/part.pl",
         "\n:- prolog_load_context(source, S), prolog_load_context(file, F),\n"
         "   prolog_load_context(directory, D), source_location(L, Line),\n"
         "   maplist(file_base_name, [S, F, D, L], Bs), assertz(names([Line|Bs])).\n"
         ":- ensure_loaded(helper).\n"
         ":- initialization(assertz(initialized)).\n"},
        {"sub/helper.pl", "helper(beside_the_included_file).\n"},
        {"helper.pl", "helper(beside_the_main_file).\n"}},
       "names(Ns), helper(H), initialized, R = Ns-H",
       "[[2,main.p,part.pl,sub,part.pl]-beside_the_included_file]"},
  });
}

// initialization/1,2 in every form a directive can take.
TEST_F(PackageFidelityTest, EveryFormOfInitializationRunsAsInADirectLoad) {
  check_all({
      {"initialization goals",
       {{"main.p",
         ":- dynamic ran/1.\n"
         ":- true, initialization(assertz(ran(in_a_conjunction))).\n"
         ":- ( true -> initialization(assertz(ran(in_an_if_then_else))) ; true ).\n"
         ":- initialization(assertz(ran(plain))).\n"
         ":- initialization(assertz(ran(after_load)), after_load).\n"
         ":- initialization(( prolog_load_context(directory, D), file_base_name(D, B),\n"
         "                    ensure_loaded(lib/helper), assertz(ran(now(B))) ), now).\n"
         ":- initialization(assertz(ran(main)), main).\n"
         ":- initialization(assertz(ran(program)), program).\n"
         ":- initialization(assertz(ran(restore)), restore).\n"},
        {"lib/helper.pl", "helper.\n"}},
       "findall(X, ran(X), Ran), helper,\n"
       "findall(W-X, ('$init_goal'(W0, m:assertz(ran(X)), _),\n"
       "              (W0 = when(W) -> true ; W0 == (-), W = restore)), Pending),\n"
       "R = Ran-Pending",
       "[[now(src),in_a_conjunction,in_an_if_then_else,plain,after_load]-"
       "[main-main,program-program,restore-restore]]"},
  });
}

// A program's clauses name the files they came from, so that a program
// finds its data files beside itself through them, and listing/1 shows the
// source's variable names.
TEST_F(PackageFidelityTest, ClausesNameTheFilesTheyCameFrom) {
  check_all({
      {"source_file/2, predicate and clause properties, data beside the source, listing/1",
       {{"main.p", ":- include(sub/part).\np(1).\nq(Count) :- Count > 0, Next is Count - 1, q(Next).\nq(0).\n"},
        {"sub/part.pl", "r(from_part).\n"},
        {"data.txt", "datum(beside_the_source).\n"}},
       "source_file(m:p(_), F), predicate_property(m:p(_), file(F)), predicate_property(m:p(_), line_count(PL)),\n"
       "clause(m:r(_), true, Ref), clause_property(Ref, file(CF)), clause_property(Ref, line_count(CL)),\n"
       "clause_property(Ref, source(F)), file_directory_name(F, D), atom_concat(D, '/data.txt', Data),\n"
       "read_file_to_terms(Data, Terms, []), with_output_to(string(L), listing(m:q/1)),\n"
       "(sub_string(L, _, _, _, \"q(Next)\") -> N = source_names ; N = other_names),\n"
       "maplist(file_base_name, [F, CF], Bs), R = [Bs, PL, CL, Terms, N]",
       "[[[main.p,part.pl],2,1,[datum(beside_the_source)],source_names]]"},
  });
}

// What a load sets for the file it loads only ends with it.
TEST_F(PackageFidelityTest, TheReaderStateAfterALoadIsAsADirectLoadLeavesIt) {
  check_all({
      {"dialect, style checks, flags and operators",
       {{"main.p",
         ":- expects_dialect(sicstus).\n:- style_check(-singleton).\n"
         ":- set_prolog_flag(double_quotes, atom).\n:- op(700, xfx, ===>).\nt(a ===> b).\n"}},
       "current_prolog_flag(emulated_dialect, D), (style_check(?(singleton)) -> S = on ; S = off),\n"
       "current_prolog_flag(double_quotes, Q), findall(P-T, current_op(P, T, ===>), Ops),\n"
       "R = [D, S, Q, Ops]",
       "[[swi,on,string,[700-xfx]]]"},
  });
}

// The engine's loader reports a module that another file already defined,
// and would then start its tracer, which ends the process when standard
// input ends; the host runs on with the first file's module.
TEST_F(PackageFidelityTest, AModuleAlreadyLoadedFromAnotherPackageLeavesTheHostRunning) {
  const TemporaryDirectory top;
  const std::string state = PROLOG_EMBED_TEST_STATE;
  for (const std::string dir : {"a", "b"}) {
    boost::filesystem::create_directories(top.file(dir));
    write_file(top.file(dir + "/m.p"), ":- module(mm, [p/1]).\np(" + dir + ").\n");
    ASSERT_EQ(host({"compile", state, top.path(), "c", top.file(dir + "/m.p")}), "compiled");
  }
  EXPECT_EQ(host({"run", state, top.path(), "x", top.file("a/m.p.biq") + "|" + top.file("b/m.p.biq"), "p(R)"}),
            "[a]");
}

// With UTF-8 host texts, a module name whose characters are all Latin-1
// takes the package; one beyond Latin-1 is refused (false), never loaded
// into another module.
TEST_F(PackageFidelityTest, ModuleNamesInUtf8) {
  const TemporaryDirectory top;
  const std::string state = PROLOG_EMBED_TEST_STATE;
  write_file(top.file("rules.p"), "colour(red).\nshade(X) :- colour(X).\n");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("rules.p")}), "compiled");
  const auto run = [&](const std::string& module) {
    const prolog_test::ChildResult result =
        run_child(PACKAGE_SCENARIOS, {"run", state, top.path(), module, top.file("rules.p.biq"), "shade(R)"},
                  {"PACKAGE_SCENARIOS_UTF8=1"});
    return result.output;
  };
  EXPECT_EQ(run("m_caf\xc3\xa9"), "[red]\n");
  EXPECT_EQ(run("m_\xce\xa9"), "false\n");
}

// A program's own consult of a compiled non-module file places it in the
// module the program is loaded into, as the host's consult does.
TEST_F(PackageFidelityTest, AProgramConsultsACompiledFile) {
  const TemporaryDirectory top;
  const std::string state = PROLOG_EMBED_TEST_STATE;
  write_file(top.file("lib.p"), "shade(X) :- colour(X).\ncolour(red).\n");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("lib.p")}), "compiled");
  write_file(top.file("main.p"), ":- consult('lib.p.iq').\n");
  EXPECT_EQ(host({"run", state, top.path(), "m", top.file("main.p"), "shade(R)"}), "[red]");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("main.p")}), "compiled");
  EXPECT_EQ(host({"run", state, top.path(), "m", top.file("main.p.biq"), "shade(R)"}), "[red]");

  // The compiled file's directive reads its own input while the program
  // that consults it is compiled, not the rest of that program.
  write_file(top.file("reader.p"), ":- prolog_load_context(stream, S), read_term(S, T, []), assertz(got(T)).\ndatum.\n");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("reader.p")}), "compiled");
  write_file(top.file("main.p"), ":- consult('reader.p.iq').\nmain_clause.\n");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("main.p")}), "compiled");
  EXPECT_EQ(host({"run", state, top.path(), "m", top.file("main.p.biq"), "got(T), main_clause, R = T"}), "[datum]");
}

// A program's loads of compiled files keep their conditions, as loads of
// sources do: loaded once by ensure_loaded/1, use_module/1 and
// if(not_loaded), again by if(changed) only once the file has changed, and
// nothing at all for if(exists) of a file that is not there.
TEST_F(PackageFidelityTest, AProgramsLoadsOfCompiledFilesKeepTheirConditions) {
  const TemporaryDirectory top;
  const std::string state = PROLOG_EMBED_TEST_STATE;
  write_file(top.file("lib.p"), ":- initialization(flag(lib_loads, N, N + 1)).\nlib.\n");
  write_file(top.file("modlib.p"),
             ":- module(modlib, [ml/0]).\n:- initialization(flag(modlib_loads, N, N + 1)).\nml.\n");
  for (const char* source : {"lib.p", "modlib.p"}) {
    ASSERT_EQ(host({"compile", state, top.path(), "c", top.file(source)}), "compiled");
  }
  write_file(top.file("main.p"),
             ":- ensure_loaded('lib.p.iq').\n:- ensure_loaded('lib.p.iq').\n"
             ":- load_files('lib.p.iq', [if(not_loaded)]).\n:- load_files('lib.p.iq', [if(changed)]).\n"
             ":- use_module('modlib.p.iq').\n:- use_module('modlib.p.iq').\n"
             ":- load_files('absent.p.iq', [if(exists)]).\n"
             ":- flag(lib_loads, N, N), assertz(before_change(N)).\n"
             ":- time_file('lib.p.iq', T), Later is T + 10, set_time_file('lib.p.iq', [], [modified(Later)]).\n"
             ":- load_files('lib.p.iq', [if(changed)]).\n:- load_files('lib.p.iq', [if(changed)]).\n");
  const std::string goal =
      "before_change(B), flag(lib_loads, L, L), flag(modlib_loads, M, M), lib, ml, R = [B, L, M]";
  EXPECT_EQ(host({"run", state, top.path(), "m", top.file("main.p"), goal}), "[[1,2,1]]");
  ASSERT_EQ(host({"compile", state, top.path(), "c", top.file("main.p")}), "compiled");
  EXPECT_EQ(host({"run", state, top.path(), "m", top.file("main.p.biq"), goal}), "[[1,2,1]]");
}

// A host's Latin-1 file name is the file the engine names with it: on a
// UTF-8 system "caf\xe9" is the directory "caf\xc3\xa9". The library read
// and wrote the bytes as they were, so qcompile gave false (the engine had
// compiled the source, the library found no compiled file) and a package
// there could not be consulted.
TEST(PackageFileNameTest, ASourceInADirectoryWithANonAsciiNameCompilesAndLoads) {
  const TemporaryDirectory top;
  boost::filesystem::create_directories(top.file("caf\xc3\xa9"));
  boost::filesystem::create_directories(top.file("run"));
  write_file(top.file("caf\xc3\xa9/main.p"), "colour(red).\n");
  const std::string source = top.file("caf\xe9/main.p");  // the host's Latin-1 text
  const std::vector<std::string> utf8_system{"LC_ALL=C.UTF-8"};
  const std::string state = PROLOG_EMBED_TEST_STATE;

  const prolog_test::ChildResult compiled =
      run_child(PACKAGE_SCENARIOS, {"compile", state, top.file("run"), "c", source}, utf8_system);
  EXPECT_EQ(compiled.output, "compiled\n") << compiled.errors;
  EXPECT_TRUE(boost::filesystem::exists(top.file("caf\xc3\xa9/main.p.biq")));
  for (const std::string& file : {source + ".biq", source + ".iq"}) {
    const prolog_test::ChildResult loaded =
        run_child(PACKAGE_SCENARIOS, {"run", state, top.file("run"), "m", file, "colour(R)"}, utf8_system);
    EXPECT_EQ(loaded.output, "[red]\n") << file << loaded.errors;
  }
}

}  // namespace
