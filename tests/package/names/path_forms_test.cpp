// The path forms that packages and scratch files are found by.

#include <gtest/gtest.h>

#include <string>

#include "package/names/path_forms.h"
#include "platform/path_conventions.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

// Windows' path forms turn backslashes into separators; on POSIX a
// backslash is a character of a name and stays where it is.
struct PathCase {
  std::string path, windows, posix;
};

TEST(PathFormsTest, UnquotedLongPathIsGenericAndUnquoted) {
  const PathCase cases[] = {
      {"\"C:\\x\\rules.p\"", "C:/x/rules.p", "C:\\x\\rules.p"},
      {"C:\\x/rules.p", "C:/x/rules.p", "C:\\x/rules.p"},
      {"\"", "", ""},
      {"\"\"", "", ""},
      {"\"only at the start", "\"only at the start", "\"only at the start"},
      {"", "", ""},
  };
  for (const PathCase& c : cases) {
    EXPECT_EQ(prolog::unquoted_long_path(c.path), prolog::kWindowsPathForms ? c.windows : c.posix) << c.path;
  }
}

TEST(PathFormsTest, LongPathsOfExistingAndMissingFilesKeepTheirNames) {
  TemporaryDirectory directory;
  prolog_test::write_file(directory.file("rules.p.biq"), "");
  const std::string existing = directory.file("rules.p.biq");
  std::string native = existing;
  if (prolog::kWindowsPathForms) {
    for (char& c : native) {
      if (c == '/') c = '\\';
    }
  }
  EXPECT_EQ(prolog::native_long_path("C:/x/rules.p.biq"),
            prolog::kWindowsPathForms ? "C:\\x\\rules.p.biq" : "C:/x/rules.p.biq");
  EXPECT_EQ(prolog::native_long_path(existing), native);
  EXPECT_EQ(prolog::unquoted_long_path(native), existing);
  EXPECT_EQ(prolog::unquoted_long_path("\"" + native + "\""), existing);
  // A name with a backslash is the file of that name, whose long form it is.
  prolog_test::write_file(directory.file("a\\b.p.biq"), "");
  const std::string backslashed = directory.file("a\\b.p.biq");
  if (!prolog::kWindowsPathForms) {
    EXPECT_EQ(prolog::native_long_path(backslashed), backslashed);
    EXPECT_EQ(prolog::unquoted_long_path(backslashed), backslashed);
  }
}

}  // namespace
