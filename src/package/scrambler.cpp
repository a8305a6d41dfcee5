#include "package/scrambler.h"

#include <cstdint>

namespace prolog {
namespace {

// The key stream's generator. Every package ever written depends on these
// four values: they can never change (docs/package_format.md).
constexpr std::uint32_t kSeed = 0x9E3779B9u;
constexpr std::uint32_t kMultiplier = 1664525u;
constexpr std::uint32_t kIncrement = 1013904223u;
constexpr unsigned kShift = 16;

}  // namespace

void scramble_bytes(std::string& bytes) {
  std::uint32_t state = kSeed;
  for (char& byte : bytes) {
    // Unsigned 32-bit arithmetic wraps modulo 2^32, as the format requires.
    const std::uint32_t square = state * state;
    const auto key = static_cast<unsigned char>((square >> kShift) & 0xFFu);
    byte = static_cast<char>(static_cast<unsigned char>(byte) ^ key);
    state = state * kMultiplier + kIncrement;
  }
}

}  // namespace prolog
