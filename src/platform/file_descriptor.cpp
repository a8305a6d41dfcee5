/*
 * Owns one descriptor, with -1 standing for none, and hands it on by moves that leave the source
 * empty. Closing empties the object too, so the destructor then finds nothing to close.
 */
#include "platform/file_descriptor.h"

#include <errno.h>
#include <unistd.h>

#include <utility>

namespace prolog {

FileDescriptor::~FileDescriptor() {
  if (valid()) ::close(descriptor_);
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  // Without this test a self-move would close the descriptor and keep its stale number.
  if (this != &other) {
    if (valid()) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

bool FileDescriptor::write_all(const char* bytes, std::size_t size) const {
  const char* next = bytes;
  std::size_t left = size;
  while (left > 0) {
    const ssize_t written = ::write(descriptor_, next, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take fewer bytes than asked: 4096 of 10000 leaves 5904 for the next round.
    next += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

bool FileDescriptor::sync() const { return ::fsync(descriptor_) == 0; }

bool FileDescriptor::close() {
  // The descriptor is gone after close() whatever it returns, even EINTR,
  // so it is never closed twice.
  const int result = ::close(std::exchange(descriptor_, -1));
  return result == 0;
}

}  // namespace prolog
