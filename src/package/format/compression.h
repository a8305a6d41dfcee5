// Packing package contents: a zlib stream followed by a length trailer.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H
#define PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H

#include <cstdint>
#include <string>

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

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_COMPRESSION_H
