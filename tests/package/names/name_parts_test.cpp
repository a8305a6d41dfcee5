// The name parts of file names: stems and last elements.

#include <gtest/gtest.h>

#include <string>

#include "package/names/name_parts.h"

namespace {

TEST(NamePartsTest, StemAndLastElement) {
  const std::pair<std::string, std::string> stems[] = {
      {"rules.p.biq", "rules.p"}, {"rules", "rules"}, {"C:\\app.2\\rules", "C:\\app"}, {"", ""}};
  for (const auto& c : stems) EXPECT_EQ(prolog::stem(c.first), c.second) << c.first;

  const std::pair<std::string, std::string> elements[] = {
      {"C:/progs/rules.p", "rules.p"}, {"rules", "rules"}, {"c:rules", "rules"},
      {"dir/", "."},                   {"/", "/"},         {"c:/", "/"},
  };
  for (const auto& c : elements) EXPECT_EQ(prolog::last_element(c.first), c.second) << c.first;
}

}  // namespace
