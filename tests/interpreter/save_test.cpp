// qsave writes a state from which a new process starts.

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/temporary_directory.h"

namespace {

// Runs three child processes one after another: the first starts from the default state and writes
// `saved`, the second starts from that file alone, the third from the default state again. Its
// unknown procedure shows that the fact came from the file, not from the default state.
TEST(SaveTest, ANewProcessStartsFromTheSavedStateAndSeesTheFacts) {
  prolog_test::TemporaryDirectory directory;
  const std::string saved = directory.file("saved state.state");
  auto save = prolog_test::run_child(SAVE_SCENARIOS, {"save", PROLOG_EMBED_TEST_STATE, saved});
  ASSERT_EQ(save.exit_code, 0) << save.output << save.errors;
  EXPECT_EQ(save.output, "saved 1\n");

  auto check = prolog_test::run_child(SAVE_SCENARIOS, {"check", saved});
  ASSERT_EQ(check.exit_code, 0) << check.output << check.errors;
  EXPECT_EQ(check.output, "found 1\n");
  EXPECT_EQ(check.errors, "");

  auto fresh = prolog_test::run_child(SAVE_SCENARIOS, {"check", PROLOG_EMBED_TEST_STATE});
  EXPECT_NE(fresh.output.find("Unknown procedure: keep:saved/1"), std::string::npos)
      << "the default state itself is unchanged: " << fresh.output;
}

}  // namespace
