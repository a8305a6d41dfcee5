// Reading a whole file through a read-only mapped view.

#ifndef PROLOG_SRC_PLATFORM_WHOLE_FILE_H
#define PROLOG_SRC_PLATFORM_WHOLE_FILE_H

#include <cstddef>
#include <string>

namespace prolog {

// A read-only view of the whole regular file `path`, unmapped when the
// object goes. Not valid when the file cannot be opened or mapped, or is not
// a regular file; an empty file is valid and has no bytes.
class MappedFile {
 public:
  explicit MappedFile(const std::string& path);
  ~MappedFile();

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  bool valid() const { return valid_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  bool valid_ = false;
  const char* data_ = nullptr;  // null for an empty file
  std::size_t size_ = 0;
};

// Replaces `contents` by the bytes of the regular file `path`. When the file
// cannot be opened or mapped, or is not a regular file, `contents` becomes
// empty and the result is false; an empty file gives empty contents and
// true, so that callers can tell a missing file from an empty one.
bool read_whole_file(const std::string& path, std::string& contents);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_WHOLE_FILE_H
