// The byte scrambler laid over every package file.

#ifndef PROLOG_SRC_PACKAGE_FORMAT_SCRAMBLER_H
#define PROLOG_SRC_PACKAGE_FORMAT_SCRAMBLER_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace prolog {

// Combines each byte of `bytes` by exclusive-or with a key stream that
// depends only on the byte's position (docs/package_format.md gives the
// generator). Its own inverse: a second call restores the bytes.
void scramble_bytes(std::string& bytes);

// The same for `size` bytes from `input`, written to `output` (which may be
// `input` itself), counting positions from `input`'s first byte: reading a
// package unscrambles the file's mapped view while copying it.
void scramble_copy(const char* input, char* output, std::size_t size);

// The same with `input`'s first byte at position `position` of the file:
// a piece of a package unscrambled on its own.
void scramble_copy_at(std::uint64_t position, const char* input, char* output, std::size_t size);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_FORMAT_SCRAMBLER_H
