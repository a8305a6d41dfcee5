// Finding the scratch directory from the environment.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <iterator>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "package/scratch/scratch_directory.h"
#include "platform/path_conventions.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

// Puts values into this process's own environment and checks what environment_value and
// scratch_directory make of them. The table test writes TMPDIR, TMP and TEMP for every row through
// set_variable, which turns the marker below into a real unset, and compares the directory
// returned. The fallback test leaves no usable variable and expects a system directory. Nothing
// puts the old environment back, so each test sets or unsets the variables it depends on before it
// calls.
const char kUnset[] = "<unset>";

// Only the exact marker text unsets; an empty or blank value is still set, which is a different
// case for the code under test.
void set_variable(const char* name, const std::string& value) {
  if (value == kUnset) {
    unsetenv(name);
  } else {
    setenv(name, value.c_str(), 1);
  }
}

std::string with_backslashes(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

TEST(EnvironmentValueTest, TrimsSetValuesAndLeavesUnsetOnesAlone) {
  std::string value = "before";
  unsetenv("PROLOG_EMBED_TEST_VARIABLE");
  EXPECT_FALSE(prolog::environment_value("PROLOG_EMBED_TEST_VARIABLE", value));
  EXPECT_EQ(value, "before");

  setenv("PROLOG_EMBED_TEST_VARIABLE", " \t/some where\r\n", 1);
  EXPECT_TRUE(prolog::environment_value("PROLOG_EMBED_TEST_VARIABLE", value));
  EXPECT_EQ(value, "/some where");

  setenv("PROLOG_EMBED_TEST_VARIABLE", "  ", 1);
  // A blank value is trimmed to nothing but still counts as set, so the result is true with empty
  // text, unlike the unset case above.
  EXPECT_TRUE(prolog::environment_value("PROLOG_EMBED_TEST_VARIABLE", value));
  EXPECT_EQ(value, "");
}

struct ScratchCase {
  const char* what;
  std::string tmpdir, tmp, temp;
  std::string expected;
};

TEST(ScratchDirectoryTest, TakesTheFirstReadableAndWritableCandidate) {
  TemporaryDirectory one, two, three;
  const std::string a = one.path(), b = two.path(), c = three.path();
  // Its parent exists and only the last element does not, so a row with this path tests the
  // directory itself.
  const std::string missing = a + "/missing";
  const ScratchCase cases[] = {
      {"TMPDIR first", a, b, c, a},
      {"TMP when TMPDIR is unset", kUnset, b, c, b},
      {"TEMP when both are unset", kUnset, kUnset, c, c},
      {"blank-padded value trimmed", " \t" + a + " ", b, c, a},
      {"trailing separator kept", a + "/", b, c, a + "/"},
      {"missing directory skipped", missing, missing, c, c},
      {"blank value skipped", "   ", b, c, b},
  };
  // With Windows' path forms a backslash separates path elements, and comes
  // out as a slash; on POSIX it is a character of a name, so the
  // backslashed text names another, missing directory, and a directory
  // whose name holds a backslash is taken as it is.
  ASSERT_TRUE(boost::filesystem::create_directory(a + "/x\\y"));
  const ScratchCase windows_cases[] = {
      {"backslashes come out as slashes", with_backslashes(a), b, c, a},
      {"trailing backslash comes out as slash", kUnset, with_backslashes(b) + "\\", c, b + "/"},
  };
  // Without its slashes the text is one relative name, which does not exist, so the search moves
  // on to TMP and the first row expects b.
  const ScratchCase posix_cases[] = {
      {"backslashed text is another directory", with_backslashes(a), b, c, b},
      {"a backslash in a name is kept", a + "/x\\y", b, c, a + "/x\\y"},
  };
  std::vector<ScratchCase> all(std::begin(cases), std::end(cases));
  if (prolog::kWindowsPathForms) {
    all.insert(all.end(), std::begin(windows_cases), std::end(windows_cases));
  } else {
    all.insert(all.end(), std::begin(posix_cases), std::end(posix_cases));
  }
  for (const ScratchCase& row : all) {
    // All three are written for every row, so that no value of the row before can decide this one.
    set_variable("TMPDIR", row.tmpdir);
    set_variable("TMP", row.tmp);
    set_variable("TEMP", row.temp);
    EXPECT_EQ(prolog::scratch_directory(), row.expected) << row.what;
  }
}

TEST(ScratchDirectoryTest, FallsBackOnTheSystemDirectories) {
  unsetenv("TMPDIR");
  setenv("TMP", "/nonexistent/tmp", 1);
  unsetenv("TEMP");
  // Follows the order expected of the fallback: /var/tmp counts only where /tmp cannot be both
  // read and written.
  const std::string expected = access("/tmp", R_OK | W_OK) == 0       ? "/tmp"
                               : access("/var/tmp", R_OK | W_OK) == 0 ? "/var/tmp"
                                                                      : "";
  if (expected.empty()) GTEST_SKIP() << "neither /tmp nor /var/tmp is writable here";
  EXPECT_EQ(prolog::scratch_directory(), expected);
}

}  // namespace
