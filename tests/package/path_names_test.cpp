// The path forms and name parts that packages and scratch files are found
// by, and the scratch file name built from them.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <set>
#include <string>

#include "package/names/name_parts.h"
#include "package/names/path_forms.h"
#include "package/scratch/scratch_file_name.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

TEST(PathFormsTest, UnquotedLongPathIsGenericAndUnquoted) {
  // Quotes come off only as a pair: text with an opening quote and no closing one keeps it, yet a
  // single quote character alone counts as both ends and gives an empty path.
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
  // The same path with each slash turned into a backslash, so the checks below can go from one
  // form to the other and back.
  std::string native = existing;
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  // The test never creates this path, so its conversion must work on the text alone.
  EXPECT_EQ(prolog::native_long_path("C:/x/rules.p.biq"), "C:\\x\\rules.p.biq");
  EXPECT_EQ(prolog::native_long_path(existing), native);
  EXPECT_EQ(prolog::unquoted_long_path(native), existing);
  EXPECT_EQ(prolog::unquoted_long_path("\"" + native + "\""), existing);
}

TEST(NamePartsTest, StemAndLastElement) {
  // The cut is at the last dot wherever it stands: "rules.p.biq" loses just ".biq", while
  // "C:\app.2\rules", with no dot in its file name, is cut inside the directory name.
  const std::pair<std::string, std::string> stems[] = {
      {"rules.p.biq", "rules.p"}, {"rules", "rules"}, {"C:\\app.2\\rules", "C:\\app"}, {"", ""}};
  for (const auto& c : stems) EXPECT_EQ(prolog::stem(c.first), c.second) << c.first;

  // A trailing slash gives "." rather than an empty name, but a bare root, with or without a
  // drive, gives "/".
  const std::pair<std::string, std::string> elements[] = {
      {"C:/progs/rules.p", "rules.p"}, {"rules", "rules"}, {"c:rules", "rules"},
      {"dir/", "."},                   {"/", "/"},         {"c:/", "/"},
  };
  for (const auto& c : elements) EXPECT_EQ(prolog::last_element(c.first), c.second) << c.first;
}

TEST(ScratchFileNameTest, EveryCallGivesANewNameOfThisProcessInTheDirectory) {
  const std::string prefix = "/scratch/prolog-embed-" + std::to_string(getpid()) + "-";
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    // No file is created between calls, so names must differ without relying on earlier ones
    // existing on disk.
    const std::string name = prolog::scratch_file_name("/scratch");
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 3), ".iq") << name;
    names.insert(name);
  }
  // The set drops duplicates, so one repeated name would leave 999.
  EXPECT_EQ(names.size(), 1000u);
}

}  // namespace
