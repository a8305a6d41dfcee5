#include "package/format/scrambler.h"

#include <cstdint>
#include <cstring>

namespace prolog {
namespace {

// The key stream's generator. Every package ever written depends on these
// four values: they can never change (docs/package_format.md).
constexpr std::uint32_t kSeed = 0x9E3779B9u;
constexpr std::uint32_t kMultiplier = 1664525u;
constexpr std::uint32_t kIncrement = 1013904223u;
constexpr unsigned kShift = 16;

// The key byte of the generator state `state`. Unsigned 32-bit arithmetic
// wraps modulo 2^32, as the format requires.
constexpr unsigned char key_of(std::uint32_t state) {
  return static_cast<unsigned char>(((state * state) >> kShift) & 0xFFu);
}

constexpr std::uint32_t advanced(std::uint32_t state) { return state * kMultiplier + kIncrement; }

// A block of kBlock bytes is scrambled at once. Its key bytes come from
// four vectors of kLanes generators: lane m of vector r stands at position
// 4 * m + r of the block, so that lane m of the four key vectors, shifted
// together, is the little-endian key word of bytes 4 * m to 4 * m + 3. All
// of it is lane-wise arithmetic, which the compiler keeps in vector
// registers; each generator then jumps kBlock positions ahead.
constexpr std::size_t kLanes = 8;
constexpr std::size_t kBlock = 4 * kLanes;

typedef std::uint32_t Lanes __attribute__((vector_size(kLanes * sizeof(std::uint32_t))));

struct Jump {
  std::uint32_t multiplier;
  std::uint32_t increment;
};

// The generator advanced `steps` positions: s -> s * multiplier + increment
// composed `steps` times.
constexpr Jump jump_of(std::size_t steps) {
  Jump jump{1u, 0u};
  for (std::size_t i = 0; i < steps; ++i) {
    jump.multiplier *= kMultiplier;
    jump.increment = jump.increment * kMultiplier + kIncrement;
  }
  return jump;
}

constexpr Jump kBlockJump = jump_of(kBlock);

// The generator's state `steps` positions after `state`, by squaring the
// jump: a steps-long run of composed steps in log2(steps) compositions.
std::uint32_t advanced_by(std::uint32_t state, std::uint64_t steps) {
  Jump power{kMultiplier, kIncrement};  // one step
  for (; steps != 0; steps >>= 1) {
    if (steps & 1) state = state * power.multiplier + power.increment;
    power = {power.multiplier * power.multiplier, power.increment * power.multiplier + power.increment};
  }
  return state;
}

}  // namespace

// On x86-64 built twice; the loader picks the AVX2 build on processors that
// have it (about five times the speed of the baseline build).
#if defined(__x86_64__)
__attribute__((target_clones("avx2", "default")))
#endif
static void scramble_from(std::uint32_t state, const char* input, char* output, std::size_t size) {
  std::size_t i = 0;
  if (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ && size >= kBlock) {
    Lanes lanes[4];
    for (std::size_t position = 0; position < kBlock; ++position) {
      lanes[position % 4][position / 4] = state;
      state = advanced(state);
    }
    for (; i + kBlock <= size; i += kBlock) {
      Lanes key = {};
      for (unsigned r = 0; r < 4; ++r) {
        key |= (((lanes[r] * lanes[r]) >> kShift) & 0xFFu) << (8 * r);
      }
      Lanes words;
      std::memcpy(&words, input + i, kBlock);
      words ^= key;
      std::memcpy(output + i, &words, kBlock);
      for (Lanes& generator : lanes) {
        generator = generator * kBlockJump.multiplier + kBlockJump.increment;
      }
    }
    state = lanes[0][0];
  }
  for (; i < size; ++i) {
    output[i] = static_cast<char>(static_cast<unsigned char>(input[i]) ^ key_of(state));
    state = advanced(state);
  }
}

void scramble_copy(const char* input, char* output, std::size_t size) {
  scramble_from(kSeed, input, output, size);
}

void scramble_copy_at(std::uint64_t position, const char* input, char* output, std::size_t size) {
  scramble_from(advanced_by(kSeed, position), input, output, size);
}

void scramble_bytes(std::string& bytes) {
  if (!bytes.empty()) scramble_copy(bytes.data(), &bytes[0], bytes.size());
}

}  // namespace prolog
