// The interpreter operations against the real engine, each test in a module
// of its own.

#include <gmock/gmock.h>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

using ::testing::HasSubstr;

TEST_F(InterpreterTest, ConsultsACompiledFileIntoTheNamedModule) {
  const std::string source = directory.file("rules.p");
  // The operator must take effect while the file is being read, or the rule(a ===> b) line would
  // be a syntax error. The grammar rule becomes greeting/2, which is why it is queried below with
  // a list and its remainder.
  prolog_test::write_file(source,
                          "% a comment\n"
                          ":- op(700, xfx, ===>).\n"
                          "rule(a ===> b).\n"
                          "likes(mary, wine).\n"
                          "greeting --> [hello], [world].\n");
  // The default environment's qcompile/1 leaves the compiled file beside it.
  ASSERT_TRUE(prolog.query(module, "qcompile", {source}));
  ASSERT_TRUE(prolog_test::file_exists(source + ".iq"));

  // Loading into a second module shows that the clauses land where consult is told to put them,
  // and not in the module that ran qcompile/1.
  const std::string other = module + "_other";
  ASSERT_TRUE(prolog.consult(other, source + ".iq"));
  EXPECT_TRUE(prolog.query(other, "likes", {"mary", "wine"}));
  EXPECT_TRUE(prolog.query(other, "greeting", {"[hello,world]", "[]"}));
  // The catch turns the error for an unknown predicate into a plain failure, so the check holds
  // whether likes/2 is undefined or merely has no clauses.
  EXPECT_TRUE(holds("\\+ catch(likes(_, _), _, fail)")) << "nothing leaks into the module that compiled it";
}

TEST_F(InterpreterTest, ConsultLoadsExactlyTheFileItNames) {
  const std::string file = directory.file("exact.iq");
  prolog_test::write_file(file, "which(exact).\n");
  // Two decoys: exact.iq.pl would be picked up if an extension were tried on the name, and
  // exact-glob.iq if the name were expanded as a pattern.
  prolog_test::write_file(file + ".pl", "which(planted).\n");
  prolog_test::write_file(directory.file("exact-glob.iq"), "which(glob).\n");
  ASSERT_TRUE(prolog.consult(module, file));
  EXPECT_TRUE(prolog.query(module, "which", {"exact"}));
  EXPECT_FALSE(prolog.query(module, "which", {"planted"}));

  // A wildcard is part of the name, not a pattern.
  EXPECT_THROW(prolog.consult(module, directory.file("exact*.iq")), prolog::exception);
  EXPECT_FALSE(prolog.query(module, "which", {"glob"}));
  // A name that starts with "[" is a file name too, not a list of them.
  EXPECT_THROW(prolog.consult(module, "[" + file + "]x.iq"), prolog::exception);
}

TEST_F(InterpreterTest, ConsultOfAMissingCompiledFileIsAnExistenceError) {
  try {
    prolog.consult(module, directory.file("missing.iq"));
    // Reached when consult returns at all, whether true or false, so a quiet failure does not pass
    // for the expected error.
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("does not exist"));
  }
}

// Here each text is parsed as a term, so 1 becomes an integer and double quotes make a string.
// Query differs: it passes atoms and lists of atoms.
TEST_F(InterpreterTest, AssertzReadsTheArgumentsAsPrologText) {
  ASSERT_TRUE(prolog.assertz(module, "p", {"1", "foo"}));
  EXPECT_TRUE(holds("p(X, foo), integer(X)"));
  ASSERT_TRUE(prolog.assertz(module, "q", {"'A b'", "[1,2]", "\"s\""}));
  EXPECT_TRUE(holds("q('A b', [1,2], S), string(S)"));

  // The variable stays a variable in the stored fact, so any(A) matches every argument.
  ASSERT_TRUE(prolog.assertz(module, "any", {"A"}));
  EXPECT_TRUE(holds("any(x), any(f(y))"));
  ASSERT_TRUE(prolog.assertz(module, "same", {"X", "X"}));
  EXPECT_TRUE(holds("same(a, a), \\+ same(a, b)")) << "a variable in two texts is one variable";

  // The predicate name is Prolog text for assertz and needs its quotes, while query takes the bare
  // name.
  ASSERT_TRUE(prolog.assertz(module, "'hello world'", {"x"}));
  EXPECT_TRUE(prolog.query(module, "hello world", {"x"}));
}

TEST_F(InterpreterTest, AssertzAddsAtTheEnd) {
  for (const char* value : {"first", "second", "third"}) ASSERT_TRUE(prolog.assertz(module, "seq", {value}));
  EXPECT_TRUE(holds("findall(X, seq(X), [first, second, third])"));
}

TEST_F(InterpreterTest, ArgumentTextsCannotChangeTheGoal) {
  // Put between p( and ), each text closes the argument early and leaves something readable: the
  // first gives p(a) :- shell(x), p(b). A syntax check alone would therefore let it through.
  const char* injected[] = {
      "a) :- shell(x), p(b",  // a fact turned into a rule
      "a), assertz(q(b)",     // a conjunction of two goals
      "a). p(b",              // two terms
      "a) ; p(b",
  };
  for (const char* argument : injected) {
    EXPECT_THROW(prolog.assertz(module, "p", {argument}), prolog::exception) << argument;
  }
  // The break-out can also sit in a later argument; here the joined text reads p(a,b) :- true,
  // p(c).
  EXPECT_THROW(prolog.assertz(module, "p", {"a", "b) :- true, p(c"}), prolog::exception);
  EXPECT_TRUE(holds("\\+ catch(p(_), _, fail), \\+ catch(q(_), _, fail)")) << "nothing was asserted";

  // This fact is the witness: without it, the check that nothing was retracted would have nothing
  // to find.
  ASSERT_TRUE(prolog.assertz(module, "keep", {"1"}));
  EXPECT_THROW(prolog.retractall(module, "keep", {"_) , retractall(keep(_)"}, 1), prolog::exception);
  EXPECT_TRUE(holds("keep(1)")) << "nothing was retracted";

  // The refusal names the predicate and the text as the reader saw it.
  const std::string refusal =
      prolog_test::thrown_message([&] { prolog.assertz(module, "p", {"a) :- shell(x), p(b"}); });
  EXPECT_THAT(refusal, HasSubstr("p/1"));
  EXPECT_THAT(refusal, HasSubstr("p(a) :- shell(x), p(b)"));
}

TEST_F(InterpreterTest, RetractallRemovesTheClausesMatchingThePattern) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"a", "x", "y"}, {"a", "z", "w"}, {"b", "x", "y"}}) {
    ASSERT_TRUE(prolog.assertz(module, "t", args));
  }
  // One text with arity 3 is padded to t(a,_,_), which matches the first two facts and leaves only
  // b-x-y.
  ASSERT_TRUE(prolog.retractall(module, "t", {"a"}, 3));
  EXPECT_TRUE(holds("findall(A-B-C, t(A, B, C), [b-x-y])"));

  ASSERT_TRUE(prolog.assertz(module, "u", {"1", "2"}));
  ASSERT_TRUE(prolog.assertz(module, "u", {"3", "4"}));
  // With no texts the pattern is all anonymous variables, so every u/2 clause goes.
  ASSERT_TRUE(prolog.retractall(module, "u", {}, 2));
  EXPECT_TRUE(holds("\\+ u(_, _)"));

  ASSERT_TRUE(prolog.assertz(module, "v", {"1", "2"}));
  // The texts decide when they outnumber the arity: both are kept, so the clause removed is v/2
  // and not some v/1.
  ASSERT_TRUE(prolog.retractall(module, "v", {"1", "2"}, 1)) << "more arguments than the arity";
  EXPECT_TRUE(holds("\\+ v(_, _)"));
}

TEST_F(InterpreterTest, NoArgumentsMeanAPredicateOfArityZero) {
  ASSERT_TRUE(prolog.assertz(module, "flag", {}));
  EXPECT_TRUE(prolog.query(module, "flag", {}));
  ASSERT_TRUE(prolog.retractall(module, "flag", {}, 0));
  // The answer is false and not an exception, because retractall removes the clauses but leaves
  // flag/0 defined.
  EXPECT_FALSE(prolog.query(module, "flag", {}));
}

TEST_F(InterpreterTest, QueryPassesAtomsAndListsOfAtoms) {
  // The quotes matter: query hands over '42' and 'f(a)' as atoms, which would match neither the
  // number 42 nor the compound f(a).
  load("r('X').\n"
       "r('').\n"
       "r('42').\n"
       "r('f(a)').\n"
       "e([]).\n"
       "l([a, b]).\n"
       "l(['1', b]).\n");
  EXPECT_TRUE(prolog.query(module, "r", {"X"})) << "X is the atom 'X', not a variable";
  EXPECT_FALSE(prolog.query(module, "r", {"Y"}));
  EXPECT_TRUE(prolog.query(module, "r", {""}));
  EXPECT_TRUE(prolog.query(module, "r", {"42"}));
  EXPECT_TRUE(prolog.query(module, "r", {"f(a)"}));
  // Bracketed text is the exception to passing atoms: it becomes a list, here the empty one.
  EXPECT_TRUE(prolog.query(module, "e", {"[]"}));
  EXPECT_TRUE(prolog.query(module, "l", {"[a,b]"}));
  EXPECT_TRUE(prolog.query(module, "l", {"[ a , b ]"}));
  // List elements are atoms too, so this matches the clause with '1' and would not match one with
  // the integer 1.
  EXPECT_TRUE(prolog.query(module, "l", {"[1,b]"}));
  EXPECT_TRUE(prolog.query(module, "true", {}));
}

TEST_F(InterpreterTest, QueryTakesTheFirstSolutionOnly) {
  // Each solution of probe leaves a seen/1 fact behind. Asking for a second one would backtrack
  // into s/1 and add seen(2), so the list [1] proves that the search stopped.
  load("s(1). s(2). s(3).\n"
       "probe :- s(X), assertz(seen(X)).\n");
  EXPECT_TRUE(prolog.query(module, "probe", {}));
  EXPECT_TRUE(holds("findall(X, seen(X), [1])"));
  EXPECT_FALSE(prolog.query(module, "s", {"4"}));
}

TEST_F(InterpreterTest, AModuleThatDidNotExistIsCreated) {
  const std::string fresh = module + "_fresh";
  // Checked first, since otherwise the later check could not tell that assertz created the module.
  EXPECT_FALSE(holds("current_module(" + fresh + ")"));
  ASSERT_TRUE(prolog.assertz(fresh, "p", {"1"}));
  EXPECT_TRUE(holds("current_module(" + fresh + ")"));
  EXPECT_TRUE(holds(fresh + ":p(1)"));
}

TEST_F(InterpreterTest, ChangesOutliveTheInterpreterThatMadeThem) {
  {
    // The inner block destroys this interpreter before the query runs. The fact survives because
    // clauses belong to the engine's database and not to the object that added them.
    prolog::CInterpreter other;
    ASSERT_TRUE(other.assertz(module, "lasting", {"yes"}));
  }
  EXPECT_TRUE(prolog.query(module, "lasting", {"yes"}));
}

TEST(InterpreterTypeTest, IsNotCopyable) {
  // These are checked at compile time, so a broken rule stops the build. The virtual destructor is
  // what allows deletion through a pointer to the base interface.
  static_assert(!std::is_copy_constructible<prolog::CInterpreter>::value, "");
  static_assert(!std::is_copy_assignable<prolog::CInterpreter>::value, "");
  static_assert(std::has_virtual_destructor<prolog::base::IInterpreter>::value, "");
  static_assert(std::is_base_of<prolog::base::IInterpreter, prolog::CInterpreter>::value, "");
}

}  // namespace
