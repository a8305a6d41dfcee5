// The name parts of file names: stems and last elements.

#include <gtest/gtest.h>

#include <string>

#include "package/names/name_parts.h"
#include "platform/path_conventions.h"

namespace {

TEST(NamePartsTest, StemAndLastElement) {
  const std::pair<std::string, std::string> stems[] = {
      {"rules.p.biq", "rules.p"}, {"rules", "rules"}, {"C:\\app.2\\rules", "C:\\app"}, {"", ""}};
  for (const auto& c : stems) EXPECT_EQ(prolog::stem(c.first), c.second) << c.first;

  // A drive is a path form of Windows; on POSIX "c:" is part of a name.
  struct Element {
    std::string path, windows, posix;
  };
  const Element elements[] = {
      {"C:/progs/rules.p", "rules.p", "rules.p"},
      {"rules", "rules", "rules"},
      {"c:rules", "rules", "c:rules"},
      {"dir/", ".", "."},
      {"/", "/", "/"},
      {"c:/", "/", "."},
  };
  for (const Element& c : elements) {
    EXPECT_EQ(prolog::last_element(c.path), prolog::kWindowsPathForms ? c.windows : c.posix) << c.path;
  }
}

}  // namespace
