#include "package/format/checksums.h"

#include <zlib.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// zlib's own routines take about one processor cycle a byte for Adler-32
// and two thirds of one for CRC-32; both checksums are taken over every
// byte of a program before the engine reads it. On x86-64 processors that
// have AVX2 (Adler-32) or carry-less multiplication (CRC-32) the loops
// below do the same sums in vector registers, several bytes a cycle; the
// short ends, and other processors, are zlib's.

namespace prolog {
namespace {

std::uint32_t zlib_adler32(std::uint32_t adler, const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}

std::uint32_t zlib_crc32(std::uint32_t crc, const unsigned char* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc, data, size));
}

#if defined(__x86_64__)

constexpr std::uint32_t kAdlerBase = 65521;
// Blocks of 32 bytes summed before the sums are reduced modulo the base:
// with at most this many, no 32-bit lane can overflow (zlib's NMAX, 5552
// bytes, rounded down to whole blocks).
constexpr std::size_t kAdlerBlocks = 5552 / 32;

__attribute__((target("avx2"))) std::uint32_t avx2_adler32(std::uint32_t adler, const unsigned char* data,
                                                            std::size_t size) {
  std::uint32_t s1 = adler & 0xFFFF;
  std::uint32_t s2 = adler >> 16;
  // Byte i of a block counts 32 - i times towards s2.
  const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i zero = _mm256_setzero_si256();
  while (size >= 32) {
    std::size_t blocks = size / 32;
    if (blocks > kAdlerBlocks) blocks = kAdlerBlocks;
    size -= blocks * 32;
    // s2 gains 32 * s1 for each block, s1 being the sum up to its start.
    std::uint64_t s2_wide = s2 + static_cast<std::uint64_t>(s1) * 32 * blocks;
    __m256i byte_sums = zero;      // the blocks' bytes, by 8-byte group
    __m256i earlier_sums = zero;   // byte_sums before each block, added up
    __m256i weighted_sums = zero;  // the blocks' weighted bytes
    for (std::size_t b = 0; b < blocks; ++b) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
      data += 32;
      earlier_sums = _mm256_add_epi32(earlier_sums, byte_sums);
      byte_sums = _mm256_add_epi32(byte_sums, _mm256_sad_epu8(bytes, zero));
      weighted_sums =
          _mm256_add_epi32(weighted_sums, _mm256_madd_epi16(_mm256_maddubs_epi16(bytes, weights), ones));
    }
    weighted_sums = _mm256_add_epi32(weighted_sums, _mm256_slli_epi32(earlier_sums, 5));
    alignas(32) std::uint32_t lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), byte_sums);
    std::uint64_t s1_wide = s1;
    for (const std::uint32_t lane : lanes) s1_wide += lane;
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), weighted_sums);
    for (const std::uint32_t lane : lanes) s2_wide += lane;
    s1 = static_cast<std::uint32_t>(s1_wide % kAdlerBase);
    s2 = static_cast<std::uint32_t>(s2_wide % kAdlerBase);
  }
  return zlib_adler32((s2 << 16) | s1, data, size);
}

// The folding constants of the reflected CRC-32 polynomial 0xEDB88320:
// x^(4*128+32) and x^(4*128-32) mod P for folding 512 bits at a time,
// x^(128+32) and x^(128-32) for 128 bits, x^64 for the last 32, and P with
// its Barrett quotient, each bit-reflected.
constexpr long long kFold512Low = 0x154442bd4LL, kFold512High = 0x1c6e41596LL;
constexpr long long kFold128Low = 0x1751997d0LL, kFold128High = 0x0ccaa009eLL;
constexpr long long kFold64 = 0x163cd6124LL;
constexpr long long kPolynomial = 0x1db710641LL, kBarrett = 0x1f7011641LL;

__attribute__((target("pclmul,sse4.1"))) inline __m128i fold(__m128i x, __m128i constants, __m128i next) {
  return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, constants, 0x00), _mm_clmulepi64_si128(x, constants, 0x11)),
                       next);
}

__attribute__((target("pclmul,sse4.1"))) std::uint32_t pclmul_crc32(std::uint32_t crc, const unsigned char* data,
                                                                      std::size_t size) {
  if (size < 64) return zlib_crc32(crc, data, size);
  const auto load = [](const unsigned char* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
  // The running value without zlib's inversion, taken in with the first bytes.
  __m128i x1 = _mm_xor_si128(load(data), _mm_cvtsi32_si128(static_cast<int>(~crc)));
  __m128i x2 = load(data + 16);
  __m128i x3 = load(data + 32);
  __m128i x4 = load(data + 48);
  data += 64;
  size -= 64;
  const __m128i by512 = _mm_set_epi64x(kFold512High, kFold512Low);
  for (; size >= 64; data += 64, size -= 64) {
    x1 = fold(x1, by512, load(data));
    x2 = fold(x2, by512, load(data + 16));
    x3 = fold(x3, by512, load(data + 32));
    x4 = fold(x4, by512, load(data + 48));
  }
  const __m128i by128 = _mm_set_epi64x(kFold128High, kFold128Low);
  x1 = fold(x1, by128, x2);
  x1 = fold(x1, by128, x3);
  x1 = fold(x1, by128, x4);
  for (; size >= 16; data += 16, size -= 16) x1 = fold(x1, by128, load(data));
  // 128 bits to 64, then to 32, then Barrett's reduction to the remainder.
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, by128, 0x10), _mm_srli_si128(x1, 8));
  const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
  x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), _mm_set_epi64x(0, kFold64), 0x00),
                     _mm_srli_si128(x1, 4));
  const __m128i reduction = _mm_set_epi64x(kBarrett, kPolynomial);
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), reduction, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, low32), reduction, 0x00);
  x1 = _mm_xor_si128(x1, t);
  const auto folded = static_cast<std::uint32_t>(_mm_extract_epi32(x1, 1));
  return zlib_crc32(~folded, data, size);
}

bool has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

bool has_pclmul() {
  static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return has;
}

#endif

}  // namespace

std::uint32_t adler32_of(std::uint32_t adler, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (has_avx2()) return avx2_adler32(adler, bytes, size);
#endif
  return zlib_adler32(adler, bytes, size);
}

std::uint32_t crc32_of(std::uint32_t crc, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
#if defined(__x86_64__)
  if (has_pclmul()) return pclmul_crc32(crc, bytes, size);
#endif
  return zlib_crc32(crc, bytes, size);
}

}  // namespace prolog
