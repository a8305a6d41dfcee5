// The byte scrambler laid over every package file.

#ifndef PROLOG_SRC_PACKAGE_SCRAMBLER_H
#define PROLOG_SRC_PACKAGE_SCRAMBLER_H

#include <string>

namespace prolog {

// Combines each byte of `bytes` by exclusive-or with a key stream that
// depends only on the byte's position (docs/package_format.md gives the
// generator). Its own inverse: a second call restores the bytes.
void scramble_bytes(std::string& bytes);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRAMBLER_H
