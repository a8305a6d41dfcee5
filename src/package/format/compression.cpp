#include "package/format/compression.h"

#include "package/format/checksums.h"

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

// Inflates the zlib stream (RFC 1950) at `stream` into `output`, as zlib's
// uncompress() does, and accepts and refuses the same streams: a header of
// the deflate method with a window of at most 32 KiB and no dictionary, a
// deflate stream that ends within `capacity` bytes of output, and the
// Adler-32 of what it gave; bytes after that are not read. The deflate
// stream is inflated raw and its check value taken here, in a fraction of
// the time zlib's own Adler-32 takes. False for a stream that is not so.
bool inflate_zlib_stream(const char* stream, std::size_t stream_size, char* output, std::size_t capacity,
                         std::size_t& size) {
  const auto* in = reinterpret_cast<const unsigned char*>(stream);
  if (stream_size < 2) return false;
  const unsigned method = in[0] & 0x0F, window = in[0] >> 4, has_dictionary = in[1] & 0x20;
  if (((in[0] << 8) | in[1]) % 31 != 0 || method != Z_DEFLATED || window > 7 || has_dictionary) return false;
  z_stream inflater{};
  if (inflateInit2(&inflater, -MAX_WBITS) != Z_OK) throw std::runtime_error(kNotEnoughMemory);
  // zlib counts in 32-bit units; the contents are below 4 GiB.
  inflater.next_in = const_cast<Bytef*>(in + 2);
  inflater.avail_in = static_cast<uInt>(stream_size - 2);
  inflater.next_out = reinterpret_cast<Bytef*>(output);
  inflater.avail_out = static_cast<uInt>(capacity);
  const int result = inflate(&inflater, Z_FINISH);
  size = capacity - inflater.avail_out;
  const std::size_t rest = inflater.avail_in;
  const unsigned char* check = inflater.next_in;
  inflateEnd(&inflater);
  if (result != Z_STREAM_END || rest < 4) return false;
  const std::uint32_t stated = (static_cast<std::uint32_t>(check[0]) << 24) | (static_cast<std::uint32_t>(check[1]) << 16) |
                               (static_cast<std::uint32_t>(check[2]) << 8) | check[3];
  return adler32_of(1, output, size) == stated;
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
  std::size_t size = 0;
  if (!inflate_zlib_stream(packed.data(), body_size, &contents[0], contents.size(), size) || size != length) {
    throw std::runtime_error(kDecompressingError);
  }
  contents.resize(size);
  return contents;
}

}  // namespace prolog
