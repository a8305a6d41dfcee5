// The checksum of a compiled program, which its header line states.

#ifndef PROLOG_SRC_PACKAGE_COMPILED_COMPILED_CHECKSUM_H
#define PROLOG_SRC_PACKAGE_COMPILED_COMPILED_CHECKSUM_H

#include <cstddef>
#include <cstdint>

namespace prolog {

// The CRC-32 (zlib's) of the `size` bytes at `data`. The engine ends the
// process on many a compiled form with a changed byte, so a compiled file
// states this of its compiled form, and one that does not match is
// refused before the engine reads it.
std::uint32_t compiled_checksum(const char* data, std::size_t size);

// Makes the environment's predicate
// prolog_embed_environment:compiled_checksum(+File, +Offset, -Checksum)
// known to the runtime: the checksum of the bytes of the regular file File
// from Offset to its end. It fails when the file cannot be read or is
// shorter than Offset. Call it once the runtime has started.
bool register_checksum_predicate();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_COMPILED_COMPILED_CHECKSUM_H
