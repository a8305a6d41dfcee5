// Host processes at the same time: loads of packages of the same name into
// the same module, each of which succeeds and leaves no scratch file; and a
// compilation killed half-way, whose leftovers the next one removes.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include "support/child_process.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::ChildResult;
using prolog_test::run_child;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

constexpr int kHosts = 8;

ChildResult host(const std::vector<std::string>& arguments, const std::string& scratch) {
  return run_child(PACKAGE_SCENARIOS, arguments, {"TMPDIR=" + scratch});
}

TEST(PackageConcurrencyTest, HostsLoadingOnePackageNameAtOnceAllSucceed) {
  const TemporaryDirectory programs, scratch;
  std::string source;
  for (int i = 0; i < 2000; ++i) source += "colour(c" + std::to_string(i) + ").\n";
  write_file(programs.file("rules.p"), source);
  const std::string state = PROLOG_EMBED_TEST_STATE;
  const ChildResult compiled = host({"compile", state, programs.path(), "m", programs.file("rules.p")}, scratch.path());
  ASSERT_EQ(compiled.output, "compiled\n") << compiled.errors;

  std::vector<ChildResult> results(kHosts);
  std::vector<std::thread> starters;
  for (int i = 0; i < kHosts; ++i) {
    starters.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] =
          host({"repeat", state, "m", programs.file("rules.p.biq"), "25", "colour(c1999), R = yes"}, scratch.path());
    });
  }
  for (std::thread& starter : starters) starter.join();
  for (const ChildResult& result : results) {
    EXPECT_TRUE(result.exited && result.exit_code == 0) << result.output << result.errors;
    EXPECT_EQ(result.output, "loaded 25\n");
  }
  EXPECT_TRUE(boost::filesystem::is_empty(scratch.path()));
}

}  // namespace

namespace {

// The names in `directory` that a compilation writes before renaming them
// into place.
std::vector<std::string> partial_files(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(directory)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".qlf") != std::string::npos || name.find("partial") != std::string::npos) names.push_back(name);
  }
  return names;
}

// A host killed while it compiles leaves its temporary files; the next
// compilation of the same source removes them.
TEST(PackageConcurrencyTest, WhatAKilledCompilationLeftIsRemovedByTheNext) {
  const TemporaryDirectory programs, scratch;
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "colour(c" + std::to_string(i) + ", [x, y], \"text\").\n";
  write_file(programs.file("rules.p"), source);
  const std::string state = PROLOG_EMBED_TEST_STATE;

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    execl(PACKAGE_SCENARIOS, PACKAGE_SCENARIOS, "compile", state.c_str(), programs.path().c_str(), "m",
          programs.file("rules.p").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Killed as soon as its first temporary file is there (or after 20 s).
  for (int wait = 0; wait < 2000 && partial_files(programs.path()).empty(); ++wait) usleep(10000);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_FALSE(partial_files(programs.path()).empty()) << "the compilation ended before it was killed";

  const ChildResult compiled = host({"compile", state, programs.path(), "m", programs.file("rules.p")}, scratch.path());
  EXPECT_EQ(compiled.output, "compiled\n") << compiled.errors;
  EXPECT_EQ(partial_files(programs.path()), std::vector<std::string>());
}

}  // namespace
