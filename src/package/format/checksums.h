// The checksums of package contents and compiled programs, as zlib computes
// them, in fewer steps.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_CHECKSUMS_H
#define PROLOG_SRC_PACKAGE_FORMAT_CHECKSUMS_H

#include <cstddef>
#include <cstdint>

namespace prolog {

// zlib's adler32(adler, data, size): the Adler-32 of `data` continuing
// from `adler` (1 for none yet), the check value of a zlib stream.
std::uint32_t adler32_of(std::uint32_t adler, const void* data, std::size_t size);

// zlib's crc32(crc, data, size): the CRC-32 of `data` continuing from `crc`
// (0 for none yet), the checksum a compiled program's header states.
std::uint32_t crc32_of(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_CHECKSUMS_H
