// The path forms that packages and scratch files are found by.

#include <gtest/gtest.h>

#include <string>

#include "package/names/path_forms.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

TEST(PathFormsTest, UnquotedLongPathIsGenericAndUnquoted) {
  const std::pair<std::string, std::string> cases[] = {
      {"\"C:\\x\\rules.p\"", "C:/x/rules.p"},
      {"C:\\x/rules.p", "C:/x/rules.p"},
      {"\"", ""},
      {"\"\"", ""},
      {"\"only at the start", "\"only at the start"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(prolog::unquoted_long_path(c.first), c.second) << c.first;
  }
}

TEST(PathFormsTest, LongPathsOfExistingAndMissingFilesKeepTheirNames) {
  TemporaryDirectory directory;
  prolog_test::write_file(directory.file("rules.p.biq"), "");
  const std::string existing = directory.file("rules.p.biq");
  std::string native = existing;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  EXPECT_EQ(prolog::native_long_path("C:/x/rules.p.biq"), "C:\\x\\rules.p.biq");
  EXPECT_EQ(prolog::native_long_path(existing), native);
  EXPECT_EQ(prolog::unquoted_long_path(native), existing);
  EXPECT_EQ(prolog::unquoted_long_path("\"" + native + "\""), existing);
}

}  // namespace
