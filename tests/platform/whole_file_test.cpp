// Reading whole files through a mapped view.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "platform/whole_file.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

TEST(ReadWholeFileTest, TellsEmptyFilesFromUnreadableOnes) {
  TemporaryDirectory directory;
  const std::string bytes = std::string("a\0b\xFF", 4);
  prolog_test::write_file(directory.file("bytes"), bytes);
  prolog_test::write_file(directory.file("empty"), "");
  ASSERT_EQ(mkfifo(directory.file("fifo").c_str(), 0600), 0);

  struct Case {
    std::string path;
    bool readable;
    std::string contents;
  };
  const Case cases[] = {
      {directory.file("bytes"), true, bytes},
      {directory.file("empty"), true, ""},
      {directory.file("missing"), false, ""},
      {directory.path(), false, ""},
      // Would block for ever if it were opened for reading as it stands.
      {directory.file("fifo"), false, ""},
  };
  for (const Case& c : cases) {
    std::string contents = "stale";
    EXPECT_EQ(prolog::read_whole_file(c.path, contents), c.readable) << c.path;
    EXPECT_EQ(contents, c.contents) << c.path;
  }
}

}  // namespace
