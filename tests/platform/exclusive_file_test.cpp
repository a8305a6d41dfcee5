// Claiming a name in a directory that others may write to.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/exclusive_file.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::file_exists;
using prolog_test::read_file;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// Plants something different under one name in each case, then checks that create_exclusive and
// free_own_name leave alone whatever is not a plain file of one's own. A plant function gets the
// contested name and the path of a target file, both in a directory new for that case. Creation is
// tried first and freeing second, and the name and the target are examined after both. A second
// test checks the mode and contents of a created file.
struct Case {
  const char* what;
  void (*plant)(const std::string& name, const std::string& target);
  bool freed;  // by free_own_name
};

TEST(ExclusiveFileTest, NothingElseUnderTheNameIsWrittenThroughOrRemoved) {
  const Case cases[] = {
      {"nothing", [](const std::string&, const std::string&) {}, true},
      {"own leftover", [](const std::string& n, const std::string&) { write_file(n, "old"); }, true},
      {"link", [](const std::string& n, const std::string& t) { ASSERT_EQ(symlink(t.c_str(), n.c_str()), 0); },
       false},
      {"dangling link",
       [](const std::string& n, const std::string& t) {
         // The link points to a file that does not exist; a creation that followed it would make
         // that file, which the last check of the loop looks for.
         ASSERT_EQ(symlink((t + ".none").c_str(), n.c_str()), 0);
       },
       false},
      {"directory", [](const std::string& n, const std::string&) { ASSERT_EQ(mkdir(n.c_str(), 0700), 0); },
       false},
  };
  for (const Case& c : cases) {
    TemporaryDirectory directory;
    const std::string name = directory.file("scratch.iq");
    const std::string target = directory.file("target");
    write_file(target, "target");
    c.plant(name, target);
    const bool planted = file_exists(name);

    // Creation alone refuses whatever holds the name, even when it was put
    // there after free_own_name had looked.
    EXPECT_EQ(prolog::create_exclusive(name, 0600).valid(), !planted) << c.what;
    // In the "nothing" case the creation above succeeded, so what is freed here is the file it
    // made.
    EXPECT_EQ(prolog::free_own_name(name), c.freed) << c.what;
    EXPECT_EQ(file_exists(name), !c.freed) << c.what;
    EXPECT_EQ(read_file(target), "target") << c.what;
    EXPECT_FALSE(file_exists(target + ".none")) << c.what;
  }
}

TEST(ExclusiveFileTest, CreatesTheFileForItsOwnerOnly) {
  TemporaryDirectory directory;
  const std::string name = directory.file("scratch.iq");
  ASSERT_TRUE(prolog::create_exclusive(name, 0600).write_all("x"));
  struct stat status;
  ASSERT_EQ(stat(name.c_str(), &status), 0);
  // The mask 077 keeps just the permission bits of group and others.
  EXPECT_EQ(status.st_mode & 077, 0u);
  EXPECT_EQ(read_file(name), "x");
}

}  // namespace
