#include "platform/whole_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdint>
#include <memory>

#include "platform/file_descriptor.h"
#include "platform/system_name.h"

namespace prolog {
namespace {

// A read-only view of a whole file, unmapped when its last holder goes.
using MappedView = std::shared_ptr<const char>;

MappedView map_view(const FileDescriptor& file, std::size_t size) {
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.get(), 0);
  if (address == MAP_FAILED) return MappedView();
  return MappedView(static_cast<const char*>(address),
                    [size](const char* view) { ::munmap(const_cast<char*>(view), size); });
}

}  // namespace

bool read_whole_file(const std::string& path, std::string& contents) {
  contents.clear();
  const SystemName name(path);
  if (!name.valid()) return false;
  // O_NONBLOCK keeps a FIFO under this name from blocking the open; it is
  // then refused as not regular.
  FileDescriptor file(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) return false;
  struct stat status;
  if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (static_cast<std::uintmax_t>(status.st_size) > SIZE_MAX) return false;
  const auto size = static_cast<std::size_t>(status.st_size);
  if (size == 0) return true;  // nothing to map

  const MappedView view = map_view(file, size);
  file.close();  // the mapping stays valid without the descriptor
  if (!view) return false;
  const char* begin = view.get();
  const char* end = begin + size;
  contents.assign(begin, end);
  return true;
}

}  // namespace prolog
