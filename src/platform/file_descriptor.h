// An owned POSIX file descriptor.

#ifndef PROLOG_SRC_PLATFORM_FILE_DESCRIPTOR_H
#define PROLOG_SRC_PLATFORM_FILE_DESCRIPTOR_H

#include <cstddef>
#include <string>

namespace prolog {

// Closes its descriptor when it goes, unless close() did so already. Only
// movable: one owner per descriptor.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor();

  FileDescriptor(FileDescriptor&& other) noexcept;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  bool valid() const { return descriptor_ >= 0; }
  int get() const { return descriptor_; }

  // Writes all of `bytes`, going on after short writes and interruptions.
  // False on the first error (a full disk, a file-size limit, I/O).
  bool write_all(const std::string& bytes) const { return write_all(bytes.data(), bytes.size()); }
  bool write_all(const char* bytes, std::size_t size) const;

  // Flushes what was written to the device.
  bool sync() const;

  // Closes the descriptor now. False when closing reports an error: some
  // file systems report a failed write only here.
  bool close();

 private:
  int descriptor_ = -1;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_FILE_DESCRIPTOR_H
