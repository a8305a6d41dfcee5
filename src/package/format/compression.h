// Packing package contents: a zlib stream followed by a length trailer.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H
#define PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "package/format/chunked_bytes.h"

namespace prolog {

// Whether contents of `length` bytes can be packed: the trailer holds the
// length in 32 bits, so 4 GiB and more cannot be described.
bool fits_length_trailer(std::uint64_t length);

// zlib's compress() of `contents` at the default level, then the length of
// `contents` as 4 bytes, least significant first. Empty when zlib cannot
// compress them or they do not fit the trailer.
// Throws: std::runtime_error "Not enough memory." when the output buffer
// cannot be allocated.
std::string compress_text(const std::string& contents);

// The contents that `packed` (compress_text's form) holds.
// Throws: std::runtime_error "Decompressing error." when `packed` is shorter
// than its trailer, its stream is damaged, or the stream holds another
// number of bytes than the trailer states; "Not enough memory." when the
// buffer for the stated length cannot be allocated; "Contents too large."
// when the trailer states more than `limit` bytes.
std::string decompress_text(const std::string& packed, std::uint64_t limit = UINT32_MAX);

// Writes `count` bytes of a plain sequence, from `position` on, to `to`.
using PlainBytes = std::function<void(std::uint64_t position, std::size_t count, char* to)>;

// What decompress_text does, for a plain sequence of `size` bytes that
// `bytes_at` gives piece by piece, into `contents` (replaced only on
// success), in chunks.
// Throws: as decompress_text.
void unpack_plain_sequence(std::uint64_t size, const PlainBytes& bytes_at, ChunkedBytes& contents,
                           std::uint64_t limit);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H
