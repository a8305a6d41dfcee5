// Writing and reading compiled package files (docs/package_format.md).

#ifndef PROLOG_SRC_PACKAGE_FORMAT_PACKAGE_FILE_H
#define PROLOG_SRC_PACKAGE_FORMAT_PACKAGE_FILE_H

#include <cstdint>
#include <string>

#include "package/format/chunked_bytes.h"

namespace prolog {

// Writes `contents` as the package `path` (native_long_path of it). The
// file is replaced only by a complete package: on failure an existing
// package is left as it was.
// Throws: std::runtime_error "Not enough memory." when the packing buffer
// cannot be allocated; "Contents too large." for 4 GiB or more, which the
// length trailer cannot describe; "Compressing error." when zlib fails;
// "Cannot write the package." when the file cannot be written.
void write_package(const std::string& path, const std::string& contents);

// Replaces `contents` by what the package `path` holds; on failure they
// are left as they were. Contents of more than `limit` bytes are refused
// before any buffer is made for them.
// Throws: std::runtime_error "File doesn't exist" when `path` is missing or
// a directory; "Decompressing error." when it is not a complete package;
// "Not enough memory." when the unpacked contents cannot be allocated;
// "Contents too large." when they would be longer than `limit`.
void read_package(const std::string& path, std::string& contents,
                  std::uint64_t limit = UINT32_MAX);

// The same, the contents in chunks (see ChunkedBytes): the package's
// pieces are unscrambled and inflated one after the other.
// Throws: as read_package.
void unpack_package(const std::string& path, ChunkedBytes& contents, std::uint64_t limit);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_PACKAGE_FILE_H
