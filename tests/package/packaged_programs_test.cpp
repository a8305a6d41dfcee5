// Compiling sources into packages and loading packages into modules, with
// the real engine and the default environment.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include <prolog/prolog.h>

#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::file_exists;
using prolog_test::read_file;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// Drives the real engine through qcompile, consult and query, and judges the outcome by what a
// module then answers and which files are on disk. The usual path is a source rules.p, compiled to
// rules.p.iq and packed into rules.p.biq, which is then loaded into a module and queried. This
// fixture holds the steps of that path and points TMPDIR at a private directory, so that a test
// can end by checking that nothing was left there. The environment, signal handlers and file size
// limit that tests change belong to the whole process, so each change is undone when its scope or
// test ends.
class PackagedProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scratch directory is the first candidate that qualifies; a
    // private one shows what is left in it.
    if (const char* old = getenv("TMPDIR")) old_tmpdir_ = old;
    // The two directories are members and so exist before SetUp runs; they are not made inside
    // each other.
    ASSERT_EQ(setenv("TMPDIR", scratch_.path().c_str(), 1), 0);
  }
  // The test directories of later tests are made under TMPDIR as well.
  void TearDown() override {
    // An empty text stands for a TMPDIR that was unset, and for one that was set but empty; both
    // end as unset.
    if (old_tmpdir_.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", old_tmpdir_.c_str(), 1);
    }
  }

  std::string program(const std::string& name) const { return programs_.file(name); }
  bool scratch_is_empty() const { return boost::filesystem::is_empty(scratch_.path()); }

  // Writes rules.p and packs it into rules.p.biq.
  void compile(const std::string& source) {
    write_file(program("rules.p"), source);
    // A failed ASSERT leaves this helper and not the test that called it, so the test goes on and
    // its later checks may fail as well.
    ASSERT_TRUE(prolog_.qcompile(module_, program("rules.p")));
  }

  // Tests that expect false here first make sure that colour/1 exists in the module, by a load
  // that defines it or by assertz of a fact "none".
  bool has_colour(const std::string& module, const std::string& colour) {
    return prolog_.query(module, "colour", {colour});
  }

  std::string old_tmpdir_;
  // The directories are declared before the interpreter, so they are destroyed after it.
  TemporaryDirectory programs_;
  TemporaryDirectory scratch_;
  prolog::CInterpreter prolog_;
  const std::string module_ = prolog_test::test_module();
};

TEST_F(PackagedProgramsTest, CompilesTheSourceOfEveryNameOfItsStem) {
  const std::string names[] = {"rules.pl", "rules.p", "rules"};
  for (const std::string& name : names) {
    // Both outputs of the round before are removed, so that finding them again proves this round
    // wrote them.
    boost::filesystem::remove(program("rules.p.iq"));
    boost::filesystem::remove(program("rules.p.biq"));
    // The fact differs by round: "rules.pl" gives from_8, "rules.p" from_7 and "rules" from_5. A
    // package left from another name would answer with the wrong atom.
    write_file(program("rules.p"), "colour(from_" + std::to_string(name.size()) + ").\n");

    EXPECT_TRUE(prolog_.qcompile(module_, program(name))) << name;
    EXPECT_TRUE(file_exists(program("rules.p.iq"))) << name;
    // A fresh module for each round keeps the clauses of an earlier load from satisfying the
    // query.
    const std::string module = module_ + "_" + std::to_string(name.size());
    EXPECT_TRUE(prolog_.consult(module, program("rules.p.biq"))) << name;
    EXPECT_TRUE(has_colour(module, "from_" + std::to_string(name.size()))) << name;
  }
  EXPECT_TRUE(file_exists(program("rules.p")));
}

TEST_F(PackagedProgramsTest, LoadsOnePackageIntoTwoModulesThatStayApart) {
  compile("colour(red).\ncolour(green).\n");
  const std::string a = module_ + "_a", b = module_ + "_b";

  ASSERT_TRUE(prolog_.consult(a, program("rules.p.biq")));
  ASSERT_TRUE(prolog_.consult(b, program("rules.p.biq")));

  // Module a is asked after b was loaded, so the second load of the same file must not have moved
  // or removed the first one's clauses.
  for (const std::string& module : {a, b}) {
    EXPECT_TRUE(has_colour(module, "red")) << module;
    EXPECT_TRUE(has_colour(module, "green")) << module;
  }
  EXPECT_TRUE(scratch_is_empty());
}

TEST_F(PackagedProgramsTest, ConsultingAChangedPackageAgainReplacesTheClauses) {
  compile("colour(red).\n");
  ASSERT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  // The path stays the same and only the contents change, so the second consult must count as a
  // reload: blue replaces red and is not added to it.
  compile("colour(blue).\n");
  ASSERT_TRUE(prolog_.consult(module_, program("rules.p.biq")));

  EXPECT_TRUE(has_colour(module_, "blue"));
  EXPECT_FALSE(has_colour(module_, "red"));
  EXPECT_TRUE(scratch_is_empty());
}

TEST_F(PackagedProgramsTest, ConsultsTheCompiledFileDirectly) {
  compile("colour(red).\n");
  // With the package gone, the clauses can come from the compiled file alone.
  boost::filesystem::remove(program("rules.p.biq"));
  EXPECT_TRUE(prolog_.consult(module_, program("rules.p.iq")));
  EXPECT_TRUE(has_colour(module_, "red"));
}

TEST_F(PackagedProgramsTest, NoPackageGivesFalseAndLeavesNoScratchFile) {
  ASSERT_TRUE(boost::filesystem::create_directory(program("dir.biq")));
  // Three ways to have no package: no such file, a directory under the package's name, and a name
  // without the ending where only the directory dir.biq exists. Each must give false and not an
  // exception.
  for (const std::string& name : {program("missing.biq"), program("dir.biq"), program("dir")}) {
    EXPECT_FALSE(prolog_.consult(module_, name)) << name;
  }
  EXPECT_TRUE(scratch_is_empty());
}

// On POSIX a backslash is a character of a file's name: a\b.p is a file of
// the programs' directory, and b.p in the directory a is another one.
TEST_F(PackagedProgramsTest, ABackslashIsACharacterOfAFileName) {
  ASSERT_TRUE(boost::filesystem::create_directory(program("a")));
  write_file(program("a/b.p"), "colour(in_directory_a).\n");
  // This is the decoy: if a backslash were taken for a separator, a real package a/b.p.biq would
  // be found and would load the wrong colour.
  ASSERT_TRUE(prolog_.qcompile(module_ + "_slash", program("a/b.p")));
  write_file(program("a\\b.p"), "colour(backslash_in_name).\n");
  ASSERT_TRUE(prolog_.qcompile(module_, program("a\\b.p")));
  ASSERT_TRUE(file_exists(program("a\\b.p.biq")));

  for (const std::string& name : {program("a\\b.p.biq"), program("a\\b.p.iq")}) {
    // The last three characters tell the two modules apart: "biq" for the package and ".iq" for
    // the compiled file.
    const std::string module = module_ + "_" + name.substr(name.size() - 3);
    EXPECT_TRUE(prolog_.consult(module, name)) << name;
    EXPECT_TRUE(has_colour(module, "backslash_in_name")) << name;
    EXPECT_FALSE(has_colour(module, "in_directory_a")) << name;
  }
  // a/b.p.biq still exists at this point, so false also shows that the load did not fall back to
  // it.
  boost::filesystem::remove(program("a\\b.p.biq"));
  EXPECT_FALSE(prolog_.consult(module_ + "_gone", program("a\\b.p.biq")));

  // A directory whose name holds a backslash.
  ASSERT_TRUE(boost::filesystem::create_directory(program("x\\y")));
  write_file(program("x\\y/rules.p"), "colour(in_x_y).\n");
  EXPECT_TRUE(prolog_.qcompile(module_ + "_xy", program("x\\y/rules.p")));
  EXPECT_TRUE(prolog_.consult(module_ + "_xy", program("x\\y/rules.p.biq")));
  EXPECT_TRUE(has_colour(module_ + "_xy", "in_x_y"));
  std::vector<std::string> left;
  for (const auto& entry : boost::filesystem::directory_iterator(program("x\\y"))) {
    left.push_back(entry.path().filename().string());
  }
  // A directory iterator gives its entries in no fixed order, so they are sorted before the
  // comparison. The exact list also shows that no temporary file stayed beside the source.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"rules.p", "rules.p.biq", "rules.p.iq"}));
}

TEST_F(PackagedProgramsTest, ADamagedPackageLoadsNothing) {
  compile("colour(red).\n");
  const std::string good = read_file(program("rules.p.biq"));
  // colour/1 exists, so that querying it tells whether anything was loaded.
  ASSERT_TRUE(prolog_.assertz(module_, "colour", {"none"}));
  // The last four bytes, the trailer, are left out: a package of 12 bytes is damaged at positions
  // 0 to 7. Adding 4 on the left avoids an unsigned subtraction that could wrap.
  for (std::size_t position = 0; position + 4 < good.size(); ++position) {
    std::string damaged = good;
    // Inverting all eight bits guarantees a byte that differs from the old one, whatever it was.
    damaged[position] = static_cast<char>(~damaged[position]);
    write_file(program("rules.p.biq"), damaged);
    EXPECT_FALSE(prolog_.consult(module_, program("rules.p.biq"))) << "byte " << position;
  }
  // Asked once after the whole loop, this covers every damaged copy, since a single load that got
  // through would have left red behind.
  EXPECT_FALSE(has_colour(module_, "red"));
  EXPECT_TRUE(scratch_is_empty());
}

// Makes writes beyond `bytes` fail with EFBIG, as on a full disk, for its
// scope. Only the soft limit changes, so any user can restore it.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The signal is ignored before the limit drops, because the default action of SIGXFSZ ends the
    // process; once it is ignored, the write fails with an error instead.
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_limit_);
    const struct rlimit limit = {bytes, old_limit_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    // Undone in reverse order, so that the signal is still ignored for as long as the low limit
    // holds.
    setrlimit(RLIMIT_FSIZE, &old_limit_);
    signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the saved limit and handler a second time, perhaps in the middle of
  // another limit's scope.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit old_limit_;
  void (*old_handler_)(int);
};

// The engine reads a package's program from memory: a disk without room
// for the unpacked program (only for the package) does not stop the load,
// and nothing is written.
TEST_F(PackagedProgramsTest, ALoadNeedsNoRoomOnDiskForTheUnpackedProgram) {
  std::string source;
  // Ten different facts repeated 600 times each compress well, which makes the package much
  // smaller than the compiled file.
  for (int i = 0; i < 6000; ++i) source += "colour(c" + std::to_string(i % 10) + ").\n";
  compile(source);
  // Half the compiled file's size is the room allowed. The assertion below checks that the package
  // fits in it, so that the unpacked program is the one thing that would not.
  const std::size_t room = read_file(program("rules.p.iq")).size() / 2;
  ASSERT_LT(read_file(program("rules.p.biq")).size(), room);
  {
    // The inner block ends the limit before the results are checked.
    const FileSizeLimit limit(room);
    EXPECT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  }
  EXPECT_TRUE(has_colour(module_, "c0"));
  EXPECT_TRUE(scratch_is_empty());
}

// Scratch names that something else holds before the load (links, a
// directory, another user's file): each is skipped, none is written
// through, replaced or consulted, and the load takes a name of its own.
TEST_F(PackagedProgramsTest, ScratchNamesTakenByOthersAreSkippedAndLeftAlone) {
  compile("colour(red).\n");
  // The target lies in the programs' directory, outside the scratch directory, so that a write
  // through a link would show as a change to this file.
  const std::string target = program("target.p");
  const std::string planted = "colour(planted).\n";
  write_file(target, planted);
  std::vector<std::string> taken;
  // Numbers 0 to 39 are occupied, ten by each of the four kinds, so the load meets every kind if
  // it counts up from 0 in names of this form.
  for (int n = 0; n < 40; ++n) {
    const std::string name =
        scratch_.file("prolog-embed-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".iq");
    switch (n % 4) {
      case 0: ASSERT_EQ(symlink(target.c_str(), name.c_str()), 0); break;
      // A dangling link: opening it for creation without care would create target.p.none, which is
      // checked for below.
      case 1: ASSERT_EQ(symlink((target + ".none").c_str(), name.c_str()), 0); break;
      case 2: ASSERT_EQ(mkdir(name.c_str(), 0700), 0); break;
      default:
        write_file(name, planted);
        // Only root may give a file away. For other users the planted file stays their own, and it
        // must be skipped all the same.
        if (geteuid() == 0) {
          ASSERT_EQ(chown(name.c_str(), 65534, 65534), 0);
        }
    }
    taken.push_back(name);
  }

  EXPECT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  EXPECT_TRUE(has_colour(module_, "red"));
  EXPECT_FALSE(has_colour(module_, "planted"));
  EXPECT_EQ(read_file(target), planted);
  EXPECT_FALSE(file_exists(target + ".none"));
  for (const std::string& name : taken) {
    // symlink_status looks at the link itself, so a dangling link still counts as present.
    EXPECT_TRUE(boost::filesystem::symlink_status(name).type() != boost::filesystem::file_not_found) << name;
    // Removing a link leaves its target alone. Once the planted names are gone, the last check
    // sees only what the load itself left.
    boost::filesystem::remove_all(name);
  }
  EXPECT_TRUE(scratch_is_empty());
}

TEST_F(PackagedProgramsTest, AFailedCompilationLeavesTheOldPackage) {
  compile("colour(red).\n");
  const std::string old_package = read_file(program("rules.p.biq"));

  // The missing parenthesis makes this a syntax error. The old package must survive it byte for
  // byte, and likewise the missing source further down.
  write_file(program("rules.p"), "colour(red.\n");
  EXPECT_THROW(prolog_.qcompile(module_, program("rules.p")), prolog::exception);
  EXPECT_EQ(read_file(program("rules.p.biq")), old_package);

  boost::filesystem::remove(program("rules.p"));
  EXPECT_THROW(prolog_.qcompile(module_, program("rules.p")), prolog::exception);
  EXPECT_EQ(read_file(program("rules.p.biq")), old_package);
}

TEST_F(PackagedProgramsTest, APackageThatCannotBeWrittenGivesFalse) {
  write_file(program("rules.p"), "colour(red).\n");
  // A directory in the package's place makes writing it impossible while the source itself
  // compiles, so the result is false, where an error in the source throws.
  ASSERT_TRUE(boost::filesystem::create_directory(program("rules.p.biq")));
  EXPECT_FALSE(prolog_.qcompile(module_, program("rules.p")));
  EXPECT_TRUE(boost::filesystem::is_directory(program("rules.p.biq")));
}

// A module of its own whose qcompile/1 succeeds as `body` says, leaving or
// not leaving a compiled file.
void define_qcompile(prolog::CInterpreter& prolog, const TemporaryDirectory& programs,
                     const std::string& module, const std::string& body) {
  // redefine_system_predicate lets this module have its own qcompile/1 without touching the one
  // other modules see. The body may use the variable Source: "atom(Source)" becomes the clause
  // qcompile(Source) :- atom(Source).
  write_file(programs.file("qcompile.iq"),
             ":- redefine_system_predicate(qcompile(_)).\nqcompile(Source) :- " + body + ".\n");
  ASSERT_TRUE(prolog.consult(module, programs.file("qcompile.iq")));
}

TEST_F(PackagedProgramsTest, NoCompiledFileAfterTheGoalGivesFalseAndWritesNothing) {
  compile("colour(red).\n");
  const std::string old_package = read_file(program("rules.p.biq"));
  // Without this, the file from the compilation above would still be there and could be packed as
  // if the new goal had made it.
  boost::filesystem::remove(program("rules.p.iq"));
  const std::string module = module_ + "_no_output";
  // The goal succeeds but writes nothing, so success of the goal alone must not count as a
  // compilation.
  define_qcompile(prolog_, programs_, module, "atom(Source)");

  EXPECT_FALSE(prolog_.qcompile(module, program("rules.p")));
  EXPECT_EQ(read_file(program("rules.p.biq")), old_package);
}

TEST_F(PackagedProgramsTest, AnEmptyCompiledFileGivesAPackageOfEmptyContents) {
  const std::string module = module_ + "_empty_output";
  // No rules.p is written in this test: the replaced goal never reads its source and just creates
  // an empty file beside where it would be.
  define_qcompile(prolog_, programs_, module,
                  "atom_concat(Source, '.iq', File), open(File, write, Out), close(Out)");

  EXPECT_TRUE(prolog_.qcompile(module, program("rules.p")));
  // zlib's stream of no bytes (8) and the trailer (4).
  EXPECT_EQ(read_file(program("rules.p.biq")).size(), 12u);
  EXPECT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  EXPECT_TRUE(scratch_is_empty());
}

}  // namespace

namespace {

using prolog_test::file_exists;
using prolog_test::read_file;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// Loads, identities and modules of packages, each test with modules and
// directories of its own.
class PackageIdentityTest : public ::testing::Test {
 protected:
  // Writes `dir`/`name`.p and packs it into `dir`/`name`.p.biq.
  std::string compile(const TemporaryDirectory& dir, const std::string& name, const std::string& source) {
    write_file(dir.file(name + ".p"), source);
    // The method returns a value, so it cannot use ASSERT; after a failure the path is still
    // returned and the consult that follows reports it too.
    EXPECT_TRUE(prolog_.qcompile(module_, dir.file(name + ".p")));
    return dir.file(name + ".p.biq");
  }
  std::string module(const std::string& suffix) const { return module_ + "_" + suffix; }
  bool holds(const std::string& module, const std::string& predicate, const std::string& arg) {
    return prolog_.query(module, predicate, {arg});
  }

  TemporaryDirectory one_, two_;
  prolog::CInterpreter prolog_;
  const std::string module_ = prolog_test::test_module();
};

TEST_F(PackageIdentityTest, SameNamedPackagesFromTwoDirectoriesBothStay) {
  const std::string first = compile(one_, "rules", "colour(red).\n");
  const std::string second = compile(two_, "rules", "shade(blue).\n");
  const std::string m = module("m");
  ASSERT_TRUE(prolog_.consult(m, first));
  // Both packages are called rules.p.biq. If the second were taken for a reload of the first,
  // colour/1 would vanish, which is why the two define different predicates.
  ASSERT_TRUE(prolog_.consult(m, second));
  EXPECT_TRUE(holds(m, "colour", "red"));
  EXPECT_TRUE(holds(m, "shade", "blue"));
}

TEST_F(PackageIdentityTest, ReloadingReplacesOnlyInItsModule) {
  const std::string package = compile(one_, "rules", "colour(red).\nshade(X) :- colour(X).\n");
  const std::string a = module("a"), b = module("b");
  ASSERT_TRUE(prolog_.consult(a, package));
  ASSERT_TRUE(prolog_.consult(b, package));
  // Repacked while b still holds the first version; only a is loaded again, so b must keep red.
  compile(one_, "rules", "colour(blue).\nshade(X) :- colour(X).\n");
  ASSERT_TRUE(prolog_.consult(a, package));

  // shade/1 is asked and not colour/1, so that the answer also shows whose colour/1 the clause
  // calls.
  EXPECT_TRUE(holds(a, "shade", "blue"));
  EXPECT_FALSE(holds(a, "shade", "red"));
  EXPECT_TRUE(holds(b, "shade", "red"));
  EXPECT_FALSE(holds(b, "shade", "blue"));
}

TEST_F(PackageIdentityTest, AModuleFileIsImportedIntoEveryModuleItIsLoadedInto) {
  const std::string name = module("lib");
  const std::string package =
      compile(one_, "lib", ":- module(" + name + ", [shade/1]).\nshade(X) :- colour(X).\ncolour(red).\n");
  const std::string a = module("a"), b = module("b");
  ASSERT_TRUE(prolog_.consult(a, package));
  // The module already exists when b loads it, and its export must still be imported into b.
  // colour/1 is not exported, so shade/1 has to find it inside the library module.
  ASSERT_TRUE(prolog_.consult(b, package));
  EXPECT_TRUE(holds(a, "shade", "red"));
  EXPECT_TRUE(holds(b, "shade", "red"));
}

TEST_F(PackageIdentityTest, ACompiledFileCallsIntoTheModuleItIsConsultedInto) {
  compile(one_, "rules", "colour(red).\nshade(X) :- colour(X).\n");
  const std::string m = module("direct");
  // Compilation ran with module_, yet the clause for shade/1 must call colour/1 in the module
  // given here.
  ASSERT_TRUE(prolog_.consult(m, one_.file("rules.p.iq")));
  EXPECT_TRUE(holds(m, "shade", "red"));
}

// Where the source's directory is gone (the package was taken elsewhere),
// the package's own directory stands in for it.
TEST_F(PackageIdentityTest, AMovedPackageResolvesFilesBesideItself) {
  std::string package;
  {
    // This directory is deleted at the end of the block, after the package was copied out, so the
    // source's directory no longer exists when the load happens.
    const TemporaryDirectory gone;
    write_file(gone.file("helper.pl"), "helper(from_source_dir).\n");
    package = compile(gone, "rules",
                      ":- ensure_loaded(helper).\n"
                      ":- prolog_load_context(directory, D), assertz(dir(D)).\n");
    boost::filesystem::copy_file(package, two_.file("rules.p.biq"));
  }
  // The two helpers hold different atoms, which tells which directory the name was resolved in.
  write_file(two_.file("helper.pl"), "helper(from_package_dir).\n");
  const std::string m = module("moved");
  ASSERT_TRUE(prolog_.consult(m, two_.file("rules.p.biq")));
  // The directive stored the directory it saw during the load, and that must be the package's new
  // one.
  EXPECT_TRUE(holds(m, "dir", two_.path()));
  EXPECT_TRUE(holds(m, "helper", "from_package_dir"));
}

TEST_F(PackageIdentityTest, ASyntaxErrorNamesTheFileAndLine) {
  write_file(one_.file("rules.p"), "colour(red).\ncolour(green.\n");
  try {
    prolog_.qcompile(module_, one_.file("rules.p"));
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    const std::string text = error.what();
    // The bad clause is on the second line, so the text must hold the full path followed by ":2".
    EXPECT_NE(text.find(one_.file("rules.p") + ":2"), std::string::npos) << text;
  }
  EXPECT_FALSE(file_exists(one_.file("rules.p.iq")));
  EXPECT_FALSE(file_exists(one_.file("rules.p.biq")));
}

TEST_F(PackageIdentityTest, PackagesOfTheEarlierTextFormStillLoad) {
  const std::string m = module("text");
  ASSERT_TRUE(prolog_.consult(m, std::string(PROLOG_EMBED_TEST_DATA) + "/package/text_form.p.biq"));
  EXPECT_TRUE(holds(m, "colour", "red"));
  EXPECT_TRUE(holds(m, "text_form", "loaded"));
  // The last letter is the single Latin-1 byte E9, so the text in the package must reach the
  // engine as that character.
  EXPECT_TRUE(holds(m, "warm", "caf\xe9"));
}

TEST_F(PackageIdentityTest, AProgramCannotHaltTheHost) {
  // The program tries to halt twice: in a directive, which must spoil neither compiling nor
  // loading, and in a clause, which takes effect when it is called.
  const std::string package = compile(one_, "rules", ":- halt.\nstop :- halt(3).\ncolour(red).\n");
  const std::string m = module("halt");
  ASSERT_TRUE(prolog_.consult(m, package));
  EXPECT_TRUE(holds(m, "colour", "red"));
  try {
    // The call must come back as an exception the host can catch; had the halt gone through, the
    // test process itself would have ended here.
    prolog_.query(m, "stop", {});
    FAIL() << "no exception";
  } catch (const prolog::exception& error) {
    EXPECT_NE(std::string(error.what()).find("host's business"), std::string::npos) << error.what();
  }
}

}  // namespace

namespace {

using prolog_test::file_exists;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// What is not a regular file, or is too large, is refused at once: never
// read until memory runs out, never waited on.
class PackageInputTest : public PackagedProgramsTest {
 protected:
  // `name` in the program directory as a link to /dev/zero or as a FIFO.
  std::string device(const std::string& name) {
    // Reading /dev/zero never reaches an end, so code that reads first and checks later would fill
    // memory.
    const std::string path = program(name);
    EXPECT_EQ(symlink("/dev/zero", path.c_str()), 0);
    return path;
  }
  std::string fifo(const std::string& name) {
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so a plain
    // open would hang the test.
    const std::string path = program(name);
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
  }
};

TEST_F(PackageInputTest, OnlyRegularFilesAreConsultedOrCompiled) {
  for (const std::string& file : {device("zero.iq"), fifo("pipe.iq")}) {
    EXPECT_THROW(prolog_.consult(module_, file), prolog::exception) << file;
  }
  for (const std::string& source : {device("zero.p"), fifo("pipe.p")}) {
    EXPECT_THROW(prolog_.qcompile(module_, source), prolog::exception) << source;
    EXPECT_FALSE(file_exists(source + ".biq")) << source;
  }
  // A package that is refused gives false, whereas the compiled files and sources above throw.
  for (const std::string& package : {device("zero2.biq"), fifo("pipe2.biq")}) {
    EXPECT_FALSE(prolog_.consult(module_, package)) << package;
  }
  EXPECT_TRUE(scratch_is_empty());
}

// Sets the package limit for its scope. The end of the scope unsets the variable and does not
// bring back an earlier value, so two of these must not be nested.
class ContentsLimit {
 public:
  explicit ContentsLimit(const std::string& bytes) { setenv("PROLOG_EMBED_PACKAGE_LIMIT", bytes.c_str(), 1); }
  ~ContentsLimit() { unsetenv("PROLOG_EMBED_PACKAGE_LIMIT"); }
  ContentsLimit(const ContentsLimit&) = delete;
  ContentsLimit& operator=(const ContentsLimit&) = delete;
};

TEST_F(PackageInputTest, ContentsBeyondTheLimitAreRefusedUntilTheHostRaisesIt) {
  std::string source;
  for (int i = 0; i < 500; ++i) source += "colour(c" + std::to_string(i) + ").\n";
  compile(source);
  const std::size_t size = prolog_test::read_file(program("rules.p.iq")).size();
  // Gives colour/1 a clause, so that asking for c0 after the refused load is a plain false.
  ASSERT_TRUE(prolog_.assertz(module_, "colour", {"none"}));
  {
    // The limit is inclusive and counts unpacked bytes: contents of 20000 bytes would be refused
    // at 19999 and accepted at 20000.
    const ContentsLimit limit(std::to_string(size - 1));
    EXPECT_FALSE(prolog_.consult(module_, program("rules.p.biq")));
    EXPECT_TRUE(scratch_is_empty());
  }
  EXPECT_FALSE(has_colour(module_, "c0"));
  {
    const ContentsLimit limit(std::to_string(size));
    EXPECT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  }
  EXPECT_TRUE(has_colour(module_, "c499"));
  EXPECT_TRUE(scratch_is_empty());
}

// The id of a process that has ended.
pid_t ended_process() {
  const pid_t child = fork();
  // _exit leaves at once, without running the exit handlers or flushing the buffers that the child
  // shares with the test process.
  if (child == 0) _exit(0);
  int status = 0;
  // Waiting also reaps the child; until then its id would still belong to an existing process, and
  // files named after it would not look abandoned.
  waitpid(child, &status, 0);
  return child;
}

TEST_F(PackageInputTest, ACompilationRemovesWhatKilledCompilationsLeft) {
  const std::string dead = std::to_string(ended_process());
  const std::string alive = std::to_string(getpid());
  const std::vector<std::string> stale = {".rules.p.iq." + dead + "-1.qlf", "..rules.p.iq." + dead + "-1.qlf." + dead,
                                          "rules.p.iq." + dead + "-3.partial", "rules.p.biq.partial-" + dead + "-0"};
  // The first two carry the id of this running process, and the third belongs to another program
  // although its process has ended. Removal thus needs both a matching program name and a dead
  // process.
  const std::vector<std::string> kept = {".rules.p.iq." + alive + "-9.qlf", "rules.p.biq.partial-" + alive + "-7",
                                         ".other.p.iq." + dead + "-1.qlf"};
  for (const auto& name : stale) write_file(program(name), "x");
  for (const auto& name : kept) write_file(program(name), "x");

  compile("colour(red).\n");
  for (const auto& name : stale) EXPECT_FALSE(file_exists(program(name))) << name;
  for (const auto& name : kept) EXPECT_TRUE(file_exists(program(name))) << name;
}

TEST_F(PackageInputTest, ALoadRemovesTheScratchFilesThatKilledLoadsLeft) {
  compile("colour(red).\n");
  const std::string dead = scratch_.file("prolog-embed-" + std::to_string(ended_process()) + "-0.iq");
  // Process 1 always runs: its files are not ours to judge.
  const std::string alive = scratch_.file("prolog-embed-1-0.iq");
  // Same shape and a dead process, but another prefix: a file of someone else in a shared scratch
  // directory must stay.
  const std::string other = scratch_.file("notes-" + std::to_string(ended_process()) + "-0.iq");
  for (const std::string& name : {dead, alive, other}) write_file(name, "x");

  EXPECT_TRUE(prolog_.consult(module_, program("rules.p.biq")));
  EXPECT_FALSE(file_exists(dead));
  EXPECT_TRUE(file_exists(alive));
  EXPECT_TRUE(file_exists(other));
}

}  // namespace

namespace {

TEST_F(PackagedProgramsTest, ThreadsLoadingOnePackageIntoOneModuleAtOnceAllSucceed) {
  compile("colour(red).\ncolour(green).\n");
  const std::string package = program("rules.p.biq");
  const std::string module = module_;
  // The threads count into this by reference; it outlives them because they are joined before the
  // test ends.
  std::atomic<int> loaded{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // Each thread has an engine of its own, built before its interpreter and so destroyed after
      // it.
      prolog::CPrologEngine engine("");
      prolog::CInterpreter prolog;
      for (int round = 0; round < 20; ++round) {
        if (prolog.consult(module, package)) ++loaded;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  // Eight threads with 20 rounds each make 160 loads, and none may fail because another was
  // replacing the same clauses.
  EXPECT_EQ(loaded, 160);
  EXPECT_TRUE(has_colour(module_, "green"));
  EXPECT_TRUE(scratch_is_empty());
}

}  // namespace

namespace {

TEST_F(PackagedProgramsTest, ACompiledFileCutShortGrownOrWithoutChecksumIsRefused) {
  compile("colour(red).\nshade(X) :- colour(X).\n");
  const std::string whole = prolog_test::read_file(program("rules.p.iq"));
  // The header's last two numbers are the checksum and the QLF version: a
  // file stating neither is not one that qcompile wrote.
  const std::size_t checksum = whole.rfind(',', whole.rfind(',', whole.find('\n')) - 1);
  // Two searches backwards from the end of the first line find the comma before the checksum. With
  // a first line "h(1,22,333)." they stop at the commas at 6 and then 3, and joining the text
  // before 3 to the closing part gives "h(1)." with the rest of the file unchanged.
  const std::string unchecked = whole.substr(0, checksum) + whole.substr(whole.find(").\n", checksum));
  for (const std::string& damaged : {whole.substr(0, whole.size() - 7), whole + "extra", unchecked}) {
    prolog_test::write_file(program("rules.p.iq"), damaged);
    EXPECT_FALSE(prolog_.consult(module_, program("rules.p.iq")));
  }
  EXPECT_TRUE(scratch_is_empty());
}

// The engine ends the process on many a compiled form with one byte
// changed (on nearly half of them, changed at random): each is refused,
// whether the host or a program consults it, with a module in it or not,
// and the intact file loads afterwards.
TEST_F(PackagedProgramsTest, ACompiledFileWithAnyByteChangedIsRefused) {
  // One source is a plain file and the other a module file, with rules, grammar rules, strings,
  // floats and shared variables between them to vary the compiled form.
  const std::string sources[] = {
      "colour(red).\nshade(X) :- colour(X), X \\== blue.\ns --> [a], s.\ns --> [].\n",
      ":- module(shades, [shade/1]).\nshade(X) :- member(X, [red, \"str\", 1.5, f(Y, Y)]).\n"};
  const std::string compiled = program("rules.p.iq");
  // A refusal may arrive as false or as an exception; what matters here is that the load does not
  // succeed and the process lives on.
  const auto refused = [](const std::function<bool()>& load) {
    try {
      return !load();
    } catch (const prolog::exception&) {
      return true;
    }
  };
  for (const std::string& source : sources) {
    compile(source);
    const std::string whole = read_file(compiled);
    // Starts after the first line, so the bytes changed are those of the compiled form and not of
    // the header.
    for (std::size_t position = whole.find('\n') + 1; position < whole.size(); ++position) {
      std::string damaged = whole;
      damaged[position] = static_cast<char>(~damaged[position]);
      write_file(compiled, damaged);
      EXPECT_TRUE(refused([&] { return prolog_.consult(module_, compiled); })) << position;
      // The same damaged file goes through the engine's own consult/1, the way a program would
      // load it, as well as through the host's interface.
      EXPECT_TRUE(refused([&] { return prolog_.query(module_, "consult", {compiled}); })) << position;
    }
    // After hundreds of refusals at the same path, the intact file must load as if nothing had
    // happened.
    write_file(compiled, whole);
    // The module file starts with ':' and exports shade/1; the plain one is asked for colour/1.
    const std::string defined = source[0] == ':' ? "shade" : "colour";
    EXPECT_TRUE(prolog_.consult(module_, compiled)) << source;
    EXPECT_TRUE(prolog_.query(module_, defined, {"red"})) << source;
    // A module without earlier loads, so that the answer comes from this consult/1 and not from
    // the host's load just above.
    EXPECT_TRUE(prolog_.query(module_ + "_own", "consult", {compiled})) << source;
    EXPECT_TRUE(prolog_.query(module_ + "_own", defined, {"red"})) << source;
  }
  EXPECT_TRUE(scratch_is_empty());
}

}  // namespace

namespace {

using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// Each compilation starts afresh: an operator that one program declares
// does not change how the next is read.
TEST(PackageCompilationTest, NothingOfOneCompilationReachesTheNext) {
  const TemporaryDirectory programs;
  prolog::CInterpreter prolog;
  const std::string module = prolog_test::test_module();
  write_file(programs.file("first.p"), ":- op(700, xfx, ===>).\nrule(a ===> b).\n");
  write_file(programs.file("second.p"), "rule(a ===> b).\n");
  // Both compilations share one interpreter and one module, so an operator that outlived the first
  // would be seen by the second.
  ASSERT_TRUE(prolog.qcompile(module, programs.file("first.p")));
  // Without the declaration, a ===> b is a syntax error; success here would mean that the operator
  // had leaked.
  EXPECT_THROW(prolog.qcompile(module, programs.file("second.p")), prolog::exception);
}

}  // namespace

namespace {

TEST_F(PackagedProgramsTest, APackageCallsIntoAModuleWithALatin1Name) {
  compile("colour(red).\nshade(X) :- colour(X).\n");
  // The name ends in the single byte E9. The clause for shade/1 has to find colour/1 in this
  // module, so the name must survive the load unchanged.
  const std::string module = module_ + "_caf\xe9";
  ASSERT_TRUE(prolog_.consult(module, program("rules.p.biq")));
  EXPECT_TRUE(prolog_.query(module, "shade", {"red"}));
}

}  // namespace
