#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>

#include "platform/file_descriptor.h"
#include "platform/system_name.h"

namespace prolog {

MappedFile::MappedFile(const std::string& path) {
  const SystemName name(path);
  if (!name.valid()) return;
  // O_NONBLOCK keeps a FIFO under this name from blocking the open; it is
  // then refused as not regular.
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return;
  struct stat status;
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return;
  if (static_cast<std::uintmax_t>(status.st_size) > SIZE_MAX) return;
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size == 0) {
    valid_ = true;  // nothing to map
    return;
  }
  // The mapping stays valid without the descriptor, which closes on return.
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (address == MAP_FAILED) return;
  // The view is read once, front to back.
  ::madvise(address, size, MADV_SEQUENTIAL);
  data_ = static_cast<const char*>(address);
  size_ = size;
  valid_ = true;
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}

bool read_whole_file(const std::string& path, std::string& contents) {
  contents.clear();
  const MappedFile file(path);
  if (!file.valid()) return false;
  contents.assign(file.data(), file.size());
  return true;
}

}  // namespace prolog
