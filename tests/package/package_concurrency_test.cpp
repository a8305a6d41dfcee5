// Loads of packages of the same name into the same module at the same
// time, from several host processes and from several threads of one: each
// succeeds, and no scratch file is left.

#include <gtest/gtest.h>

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
