/*
 * Creates one temporary directory on first use and writes each input to a file inside it.
 */
#include "input_file.h"

#include "support/temporary_directory.h"

namespace {

const prolog_test::TemporaryDirectory& directory() {
  // Built on the first call, so static initialisers elsewhere can use it too.
  static const prolog_test::TemporaryDirectory directory;
  return directory;
}

}  // namespace

const std::string& input_directory() { return directory().path(); }

const std::string& file_holding(const std::string& bytes) {
  // Static because callers get a reference to it; only the file's bytes change between calls.
  static const std::string path = directory().file("input");
  prolog_test::write_file(path, bytes);
  return path;
}

std::string file_holding_named(const std::string& name, const std::string& bytes) {
  const std::string path = directory().file(name);
  prolog_test::write_file(path, bytes);
  return path;
}
