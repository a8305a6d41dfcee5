// However a compilation ends (a time limit, an interrupt, an exception, a
// full disk), the compiler program is gone and reaped, no temporary file
// is left beside the source, no descriptor is left open, and what was
// compiled before stays as it was.

#include <gtest/gtest.h>

#include <dirent.h>

#include <boost/filesystem.hpp>

#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <prolog/prolog.h>

#include "support/child_process.h"
#include "support/engine_environment.h"
#include "support/temporary_directory.h"
#include "support/thrown_message.h"

namespace {

using prolog_test::read_file;
using prolog_test::run_child;
using prolog_test::TemporaryDirectory;
using prolog_test::thrown_message;
using prolog_test::write_file;

const std::string kState = PROLOG_EMBED_TEST_STATE;

std::set<std::string> names_in(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The child processes of every thread of this process, zombies included.
std::string children() {
  std::string all;
  for (const std::string& task : names_in("/proc/self/task")) {
    all += read_file("/proc/self/task/" + task + "/children");
  }
  return all;
}

std::size_t open_descriptors() { return names_in("/proc/self/fd").size(); }

class CompileEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(programs_.file("good.p"), "fact(good).\n");
    write_file(programs_.file("endless.p"), "fact(a).\n:- repeat, fail.\n");
  }

  // The stop ended the compilation of endless.p soon, and it left nothing.
  void expect_ended(const std::string& error, const std::string& expected,
                    std::chrono::steady_clock::duration took) {
    EXPECT_EQ(error, expected);
    EXPECT_LT(took, std::chrono::seconds(20));
    EXPECT_EQ(names_in(programs_.path()), (std::set<std::string>{"endless.p", "good.p"}));
    EXPECT_EQ(children(), "");
    EXPECT_EQ(open_descriptors(), descriptors_);
    // The host compiles as before.
    prolog_.set_time_limit(std::chrono::milliseconds(0));
    EXPECT_TRUE(prolog_.qcompile(module_, programs_.file("good.p")));
    EXPECT_TRUE(prolog_.consult(module_, programs_.file("good.p.biq")));
    EXPECT_TRUE(prolog_.query(module_, "fact", {"good"}));
  }

  TemporaryDirectory programs_;
  prolog::CInterpreter prolog_;
  const std::string module_ = prolog_test::test_module();
  const std::size_t descriptors_ = open_descriptors();
};

TEST_F(CompileEndingTest, ATimeLimitEndsTheCompilationAndLeavesNothing) {
  prolog_.set_time_limit(std::chrono::milliseconds(300));
  const auto start = std::chrono::steady_clock::now();
  const std::string error = thrown_message([&] { prolog_.qcompile(module_, programs_.file("endless.p")); });
  expect_ended(error, "Time limit exceeded", std::chrono::steady_clock::now() - start);
}

TEST_F(CompileEndingTest, AnInterruptEndsTheCompilationAndLeavesNothing) {
  const prolog::CInterruptHandle handle;
  const auto start = std::chrono::steady_clock::now();
  std::thread watchdog([handle] {
    // Asked again until a call is there to stop: the compilation starts
    // only once the thread has resolved its source.
    while (!handle.interrupt()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  const std::string error = thrown_message([&] { prolog_.qcompile(module_, programs_.file("endless.p")); });
  watchdog.join();
  expect_ended(error, "Execution Aborted", std::chrono::steady_clock::now() - start);
}

TEST_F(CompileEndingTest, AnExceptionOfTheCompilationLeavesNothing) {
  for (const char* source : {"fact(a).\nrule :- .\n", ":- module(lists, []).\n"}) {
    write_file(programs_.file("raises.p"), source);
    EXPECT_TRUE(prolog_test::refused([&] { prolog_.qcompile(module_, programs_.file("raises.p")); })) << source;
    EXPECT_EQ(names_in(programs_.path()), (std::set<std::string>{"endless.p", "good.p", "raises.p"})) << source;
  }
  EXPECT_EQ(children(), "");
  EXPECT_EQ(open_descriptors(), descriptors_);
}

// The disk fills (a file-size limit stands in for it, in a host of its
// own) while the engine writes the compiled form, and while the compiled
// file is written after it: the compilation fails with the message of the
// failed write, the earlier compiled file and package stay, and no
// temporary file is left.
TEST(CompileFullDiskTest, AFullDiskEndsTheCompilationAndLeavesTheEarlierFiles) {
  const TemporaryDirectory programs;
  const std::string source = programs.file("rules.p");
  const std::vector<std::string> compile = {"compile", kState, programs.path(), "m", source};
  std::string facts;
  for (int i = 0; i < 50000; ++i) facts += "fact(f" + std::to_string(i) + ", \"text\", [x, y]).\n";
  write_file(source, facts);
  ASSERT_EQ(run_child(PACKAGE_SCENARIOS, compile).output, "compiled\n");
  const std::string big = read_file(source + ".iq");
  const std::size_t header = big.find('\n') + 1;
  const std::size_t form_only = big.size() - header / 2;  // room for the form, not for its header too

  write_file(source, "fact(old).\n");
  ASSERT_EQ(run_child(PACKAGE_SCENARIOS, compile).output, "compiled\n");
  const std::string compiled = read_file(source + ".iq"), package = read_file(source + ".biq");
  write_file(source, facts);
  for (const std::size_t limit : {std::size_t{20000}, form_only}) {
    const prolog_test::ChildResult full =
        run_child(PACKAGE_SCENARIOS, compile, {"PACKAGE_SCENARIOS_FILE_LIMIT=" + std::to_string(limit)});
    EXPECT_TRUE(full.exited && full.exit_code == 0) << full.errors;
    EXPECT_EQ(full.output.rfind("exception: ", 0), 0u) << limit << ": " << full.output;
    EXPECT_NE(full.output.find("I/O error in write"), std::string::npos) << limit << ": " << full.output;
    EXPECT_NE(full.output.find("File too large"), std::string::npos) << limit << ": " << full.output;
    EXPECT_EQ(names_in(programs.path()), (std::set<std::string>{"rules.p", "rules.p.iq", "rules.p.biq"})) << limit;
    EXPECT_EQ(read_file(source + ".iq"), compiled) << limit;
    EXPECT_EQ(read_file(source + ".biq"), package) << limit;
  }
}

}  // namespace
