// The names of scratch files.

#include <gtest/gtest.h>

#include <unistd.h>

#include <set>
#include <string>

#include "package/scratch/scratch_file_name.h"

namespace {

// Asks for 1000 names in a row and gathers them in a set, where a repeat would leave fewer than
// 1000. Each must also begin with the directory and process id and end in .iq.
TEST(ScratchFileNameTest, EveryCallGivesANewNameOfThisProcessInTheDirectory) {
  const std::string prefix = "/scratch/prolog-embed-" + std::to_string(getpid()) + "-";
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = prolog::scratch_file_name("/scratch");
    EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
    EXPECT_EQ(name.substr(name.size() - 3), ".iq") << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u);
}

}  // namespace
