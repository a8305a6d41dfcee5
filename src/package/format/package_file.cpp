#include "package/format/package_file.h"

#include <new>
#include <stdexcept>

#include <boost/filesystem.hpp>

#include "package/format/compression.h"
#include "package/format/scrambler.h"
#include "package/names/path_forms.h"
#include "platform/file_replacement.h"
#include "platform/system_name.h"
#include "platform/whole_file.h"

namespace prolog {
namespace {

// Existing and not a directory; a file-system error counts as missing.
bool names_package_file(const std::string& path) {
  const SystemName name(path);
  if (!name.valid()) return false;
  boost::system::error_code error;
  const boost::filesystem::file_status status = boost::filesystem::status(name.str(), error);
  return !error && boost::filesystem::exists(status) && !boost::filesystem::is_directory(status);
}

}  // namespace

void write_package(const std::string& path, const std::string& contents) {
  if (!fits_length_trailer(contents.size())) throw std::runtime_error("Contents too large.");
  std::string packed = compress_text(contents);
  if (packed.empty()) throw std::runtime_error("Compressing error.");
  scramble_bytes(packed);
  if (!replace_file(native_long_path(path), packed)) {
    throw std::runtime_error("Cannot write the package.");
  }
}

void unpack_package(const std::string& path, ChunkedBytes& contents, std::uint64_t limit) {
  if (!names_package_file(path)) throw std::runtime_error("File doesn't exist");
  // A file that cannot be read gives no bytes, which no package is. The
  // mapped view is unscrambled a piece at a time, as zlib reads it.
  const MappedFile file(native_long_path(path));
  const char* const data = file.data();
  unpack_plain_sequence(
      file.size(),
      [data](std::uint64_t position, std::size_t count, char* to) {
        scramble_copy_at(position, data + position, to, count);
      },
      contents, limit);
}

void read_package(const std::string& path, std::string& contents, std::uint64_t limit) {
  ChunkedBytes unpacked;
  unpack_package(path, unpacked, limit);
  try {
    contents = unpacked.joined();
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Not enough memory.");
  }
}

}  // namespace prolog
