// A compiled non-module program loaded into another module than the one it
// was compiled in: its module references name the module loaded into, its
// data stay as they are, and what cannot be loaded exactly is refused
// with a clear message, the host running on. Compiled with the real
// engine's compiler, loaded by the host and by a program.

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include <prolog/prolog.h>

#include "package/compiled/compiled_checksum.h"
#include "package/compiled/qlf_instructions.h"
#include "package/format/chunked_bytes.h"
#include "package/format/package_file.h"
#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::read_file;
using prolog_test::write_file;

class PlacementTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return programs_.file(name); }

  // Compiles `source` as rules.p in the test's module; the compiled file
  // is rules.p.iq, the package rules.p.biq.
  void compile(const std::string& source) {
    write_file(file("rules.p"), source);
    ASSERT_TRUE(prolog_.qcompile(module_, file("rules.p")));
  }

  bool holds(const std::string& module, const std::string& goal) {
    return prolog_.query(module, "holds", {goal});
  }

  // The three ways a compiled program reaches a module other than its own:
  // the host's package and compiled file, and a program's own consult.
  std::vector<std::function<bool(const std::string&)>> loads() {
    return {
        [this](const std::string& into) { return prolog_.consult(into, file("rules.p.biq")); },
        [this](const std::string& into) { return prolog_.consult(into, file("rules.p.iq")); },
        [this](const std::string& into) { return prolog_.query(into, "consult", {file("rules.p.iq")}); },
    };
  }

  void SetUp() override {
    write_file(file("holds.iq"), "holds(Text) :- term_string(G, Text), once(G).\n");
    ASSERT_TRUE(prolog_.consult("user", file("holds.iq")));
  }

  prolog_test::TemporaryDirectory programs_;
  prolog::CInterpreter prolog_;
  const std::string module_ = prolog_test::test_module();
};

// The name of the module a program was compiled in, as data (an atom of
// its own, inside a quoted atom with the bytes of its record, in a string,
// in a nested term, and in a directive), stays that name, while the
// program's calls, clauses and directives go to the module it is loaded
// into.
TEST_F(PlacementTest, TheModulesNameAsDataStaysWhileItsCallsMove) {
  // Compiled in the library's compile module, whose name the data hold.
  const std::string compiled_in = "prolog_embed_package_module";
  compile("name(" + compiled_in + ").\n"
          "first('\\x3\\\\xB6\\" + compiled_in + "').\n"
          "text(\"" + compiled_in + "\").\n"
          "nested(f([" + compiled_in + "], g(" + compiled_in + "))).\n"
          ":- dynamic seen/1.\n"
          ":- assertz(seen(" + compiled_in + ")).\n"
          ":- initialization(assertz(seen(init))).\n"
          "shade(X) :- colour(X), X \\== blue.\n"
          "colour(red).\ncolour(blue).\n"
          "here(M) :- context_module(M).\n");
  int n = 0;
  for (const auto& load : loads()) {
    const std::string into = module_ + "_into" + std::to_string(++n);
    ASSERT_TRUE(load(into)) << n;
    const std::string q = into + ":";
    EXPECT_TRUE(holds(into, q + "name(" + compiled_in + ")")) << n;
    EXPECT_TRUE(holds(into, q + "first('\\x3\\\\xB6\\" + compiled_in + "')")) << n;
    EXPECT_TRUE(holds(into, q + "text(\"" + compiled_in + "\")")) << n;
    EXPECT_TRUE(holds(into, q + "nested(f([" + compiled_in + "], g(" + compiled_in + ")))")) << n;
    EXPECT_TRUE(holds(into, q + "seen(" + compiled_in + ")")) << n;
    EXPECT_TRUE(holds(into, q + "seen(init)")) << n;
    EXPECT_TRUE(holds(into, q + "findall(X, shade(X), [red])")) << n;
    EXPECT_TRUE(holds(into, q + "here(" + into + ")")) << n;
    EXPECT_FALSE(holds(into, "current_predicate(" + compiled_in + ":shade/1)")) << n;
  }
}

// A program that refers to no module at all (facts only) and one whose
// module is the one it was compiled for are loaded as they are.
TEST_F(PlacementTest, ProgramsWithNothingToPlaceLoad) {
  compile("colour(red).\ncolour('\\x3\\x').\n");
  int n = 0;
  for (const auto& load : loads()) {
    const std::string into = module_ + "_facts" + std::to_string(++n);
    ASSERT_TRUE(load(into)) << n;
    EXPECT_TRUE(holds(into, into + ":colour('\\x3\\x')")) << n;
  }
}

// A package's contents are read in chunks of 64 KiB: a program of many
// chunks loads whole, into its module and placed in another, and one byte
// changed past the first chunk (in contents packed again, so that only the
// program's own checksum can tell) is refused, whatever the module.
TEST_F(PlacementTest, AProgramOfManyChunksLoadsWholeAndIsCheckedWhole) {
  std::string source;
  for (int i = 0; i < 6000; ++i) {
    source += "colour(c" + std::to_string(i) + ", \"shade " + std::to_string(i) + "\", " + std::to_string(i) + ".5).\n";
  }
  compile(source);
  std::string contents;
  prolog::read_package(file("rules.p.biq"), contents);
  ASSERT_GT(contents.size(), 3 * prolog::ChunkedBytes::kChunkSize);
  for (const std::string& into : {module_, module_ + "_other"}) {
    ASSERT_TRUE(prolog_.consult(into, file("rules.p.biq"))) << into;
    EXPECT_TRUE(holds(into, "aggregate_all(count, " + into + ":colour(_, _, _), 6000)")) << into;
    EXPECT_TRUE(holds(into, into + ":colour(c5999, \"shade 5999\", 5999.5)")) << into;
  }
  // A byte of the atom c4000's text, far into the contents.
  const std::size_t at = contents.find("c4000");
  ASSERT_GT(at, 2 * prolog::ChunkedBytes::kChunkSize);
  contents[at + 1] = '5';
  prolog::write_package(file("rules.p.biq"), contents);
  for (const std::string& into : {module_, module_ + "_again"}) {
    EXPECT_FALSE(prolog_.consult(into, file("rules.p.biq"))) << into;
  }
  EXPECT_FALSE(holds(module_ + "_again", "current_predicate(colour/3)"));
  EXPECT_TRUE(holds(module_, module_ + ":colour(c4000, _, _)"));
}

// The engine ends the process on a compiled form of another QLF version or
// VM; such a form, intact and with its checksum, is refused before the
// engine reads it, whoever loads it, and the host goes on.
TEST_F(PlacementTest, AFormOfAnotherQlfVersionIsRefused) {
  compile("colour(red).\nshade(X) :- colour(X).\n");
  const std::string whole = read_file(file("rules.p.iq"));
  const std::size_t body = whole.find('\n') + 1;
  const std::string magic = std::string("SWI-Prolog .qlf file\n") + '\0';
  ASSERT_EQ(whole.compare(body, magic.size(), magic), 0);
  // The version follows the magic as one byte: the number shifted left by
  // one, with the top bit set.
  std::string qlf = whole.substr(body);
  qlf[magic.size()] = static_cast<char>(static_cast<unsigned char>(qlf[magic.size()]) + 2);
  // The header ends in the checksum and the QLF version it states.
  const std::string header = whole.substr(0, body);
  const std::size_t version = header.rfind(',');
  const std::size_t checksum = header.rfind(',', version - 1);
  const std::string other = header.substr(0, checksum + 1) +
                            std::to_string(prolog::compiled_checksum(qlf.data(), qlf.size())) +
                            header.substr(version) + qlf;
  write_file(file("rules.p.iq"), other);
  for (const std::string& into : {module_, module_ + "_other"}) {
    try {
      prolog_.consult(into, file("rules.p.iq"));
      ADD_FAILURE() << "loaded into " << into;
    } catch (const prolog::exception& refused) {
      EXPECT_NE(std::string(refused.what()).find("QLF version"), std::string::npos) << refused.what();
    }
    EXPECT_THROW(prolog_.query(into, "consult", {file("rules.p.iq")}), prolog::exception);
  }
  EXPECT_TRUE(holds("user", "true"));
}

// A header that states another kind of program or another source than the
// compiled form after it is refused: a module file whose header names
// another file, or a non-module program, and a non-module program whose
// header names a module.
TEST_F(PlacementTest, AHeaderThatDisagreesWithTheCompiledFormIsRefused) {
  const auto with_header = [](const std::string& whole, const std::string& from, const std::string& to) {
    const std::size_t at = whole.find(from);
    return whole.substr(0, at) + to + whole.substr(at + from.size());
  };
  compile(":- module(shades, [shade/1]).\nshade(red).\n");
  const std::string module_file = read_file(file("rules.p.iq"));
  const std::string source = "'" + file("rules.p") + "'";
  write_file(file("plain.p"), "colour(red).\n");
  ASSERT_TRUE(prolog_.qcompile(module_, file("plain.p")));
  const std::string plain_source = "'" + file("plain.p") + "'";
  const std::string plain = read_file(file("plain.p.iq"));
  const std::string cases[] = {
      with_header(module_file, source, "'/usr/lib/swi-prolog/library/lists.pl'"),
      with_header(module_file, "module(shades)", "module(lists)"),
      with_header(module_file, "module(shades)", "non_module"),
      with_header(plain, "non_module(" + module_ + ")", "module(shades)"),
      with_header(plain, plain_source, "'/elsewhere/plain.p'"),
  };
  for (const std::string& damaged : cases) {
    write_file(file("rules.p.iq"), damaged);
    EXPECT_THROW(prolog_.consult(module_, file("rules.p.iq")), prolog::exception) << damaged.substr(0, 80);
  }
  EXPECT_FALSE(holds(module_, "current_predicate(shade/1)"));
}

// The instruction table of the compiled-form reader is this engine's: the
// VM signature, and each instruction's arguments as the engine names them.
TEST(QlfInstructionsTest, TheTableIsTheEngines) {
  ASSERT_EQ(PL_version_info(PL_VERSION_VM), prolog::kQlfInstructionSignature);
  static const char* const kNames[] = {"proc", "func",   "data", "integer", "int64", "float",
                                       "string", "mpz",  "mpq",  "module",  "var",   "fvar",
                                       "chp",  "foreign", "clauseref", "jump", "afunc", "trie_node"};
  for (std::size_t op = 0; op < prolog::kQlfInstructionCount; ++op) {
    const prolog::QlfInstruction& instruction = prolog::kQlfInstructions[op];
    std::string arguments = "[";
    for (std::uint8_t n = 0; n < instruction.argument_count; ++n) {
      if (n > 0) arguments += ",";
      arguments += kNames[static_cast<int>(instruction.arguments[n])];
    }
    arguments += "]";
    prolog::CGoalQuery property("'$vmi_property'(" + std::string(instruction.name) + ", argv(L))", "user");
    ASSERT_TRUE(property.once()) << instruction.name;
    EXPECT_EQ(property["L"], arguments) << instruction.name;
  }
}

}  // namespace
