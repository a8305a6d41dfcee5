// A private temporary directory, removed with everything in it.

#ifndef PROLOG_TESTS_SUPPORT_TEMPORARY_DIRECTORY_H
#define PROLOG_TESTS_SUPPORT_TEMPORARY_DIRECTORY_H

#include <string>

namespace prolog_test {

class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();

  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Writes `contents` to `path`, replacing what was there.
void write_file(const std::string& path, const std::string& contents);
// The whole contents of `path`; empty when it cannot be read.
std::string read_file(const std::string& path);
bool file_exists(const std::string& path);

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_TEMPORARY_DIRECTORY_H
