#include "input_file.h"

#include "support/temporary_directory.h"

const std::string& file_holding(const std::string& bytes) {
  static const prolog_test::TemporaryDirectory directory;
  static const std::string path = directory.file("input");
  prolog_test::write_file(path, bytes);
  return path;
}
