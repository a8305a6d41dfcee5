#include "package/format/compression.h"

#include <zlib.h>

#include <new>
#include <stdexcept>

namespace prolog {
namespace {

constexpr std::size_t kTrailerSize = 4;

// Deflate cannot expand data by more than this factor (a 258-byte match
// takes at least two bits), so a trailer stating more than this many bytes
// per compressed byte is damaged, whatever the stream says: refusing it
// early keeps a damaged trailer from asking for gigabytes.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

const char* const kNotEnoughMemory = "Not enough memory.";
const char* const kDecompressingError = "Decompressing error.";

std::string allocated(std::size_t size) {
  try {
    return std::string(size, '\0');
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kNotEnoughMemory);
  } catch (const std::length_error&) {
    throw std::runtime_error(kNotEnoughMemory);
  }
}

void append_trailer(std::string& packed, std::uint32_t length) {
  for (std::size_t i = 0; i < kTrailerSize; ++i) {
    packed.push_back(static_cast<char>((length >> (8 * i)) & 0xFFu));
  }
}

std::uint32_t trailer_of(const std::string& packed) {
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kTrailerSize; ++i) {
    const auto byte = static_cast<unsigned char>(packed[packed.size() - kTrailerSize + i]);
    length |= static_cast<std::uint32_t>(byte) << (8 * i);
  }
  return length;
}

}  // namespace

bool fits_length_trailer(std::uint64_t length) { return length <= UINT32_MAX; }

std::string compress_text(const std::string& contents) {
  if (!fits_length_trailer(contents.size())) return std::string();
  // compressBound is zlib's own guarantee for the output size; the bytes
  // written depend only on the input and the level, never on the capacity.
  const uLong capacity = compressBound(static_cast<uLong>(contents.size()));
  std::string packed = allocated(capacity + kTrailerSize);
  uLongf size = capacity;
  if (compress(reinterpret_cast<Bytef*>(&packed[0]), &size,
               reinterpret_cast<const Bytef*>(contents.data()),
               static_cast<uLong>(contents.size())) != Z_OK) {
    return std::string();
  }
  packed.resize(size);
  append_trailer(packed, static_cast<std::uint32_t>(contents.size()));
  return packed;
}

std::string decompress_text(const std::string& packed, std::uint64_t limit) {
  if (packed.size() < kTrailerSize) throw std::runtime_error(kDecompressingError);
  const std::size_t body_size = packed.size() - kTrailerSize;
  const std::uint32_t length = trailer_of(packed);
  if (length > body_size * kMaxDeflateRatio) throw std::runtime_error(kDecompressingError);
  if (length > limit) throw std::runtime_error("Contents too large.");

  // One spare byte: a stream that holds more than the trailer states then
  // fills it, and is told apart from one that holds exactly that much.
  std::string contents = allocated(static_cast<std::size_t>(length) + 1);
  uLongf size = static_cast<uLongf>(contents.size());
  const int result = uncompress(reinterpret_cast<Bytef*>(&contents[0]), &size,
                                reinterpret_cast<const Bytef*>(packed.data()),
                                static_cast<uLong>(body_size));
  if (result != Z_OK || size != length) throw std::runtime_error(kDecompressingError);
  contents.resize(size);
  return contents;
}

}  // namespace prolog
