#include "package/format/compression.h"

#include "package/format/checksums.h"

#include <zlib.h>

#include <algorithm>
#include <memory>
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

// Whether uncompress() takes the two header bytes of a zlib stream (RFC
// 1950): the deflate method, a window of at most 32 KiB, no preset
// dictionary, and the check bits right.
bool accepted_zlib_header(unsigned char method_byte, unsigned char flags_byte) {
  const unsigned method = method_byte & 0x0F, window = method_byte >> 4, has_dictionary = flags_byte & 0x20;
  return ((method_byte << 8) | flags_byte) % 31 == 0 && method == Z_DEFLATED && window <= 7 && !has_dictionary;
}

std::uint32_t big_endian(const unsigned char* bytes) {
  return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
         (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
}

[[noreturn]] void damaged() { throw std::runtime_error(kDecompressingError); }

// A raw inflater, ended when it goes.
class RawInflater {
 public:
  RawInflater() {
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::runtime_error(kNotEnoughMemory);
  }
  ~RawInflater() { inflateEnd(&stream_); }
  RawInflater(const RawInflater&) = delete;
  RawInflater& operator=(const RawInflater&) = delete;

  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
};

// Input pieces of the stream, unscrambled from the package a piece at a
// time: the pieces stay in the cache while zlib reads them.
constexpr std::size_t kInputPiece = std::size_t{64} << 10;

}  // namespace

void unpack_plain_sequence(std::uint64_t size, const PlainBytes& bytes_at, ChunkedBytes& contents,
                           std::uint64_t limit) {
  if (size < kTrailerSize) damaged();
  const std::uint64_t body_size = size - kTrailerSize;
  unsigned char trailer[kTrailerSize];
  bytes_at(body_size, kTrailerSize, reinterpret_cast<char*>(trailer));
  std::uint32_t length = 0;
  for (std::size_t i = 0; i < kTrailerSize; ++i) length |= static_cast<std::uint32_t>(trailer[i]) << (8 * i);
  if (length > body_size * kMaxDeflateRatio) damaged();
  if (length > limit) throw std::runtime_error("Contents too large.");

  // The stream as uncompress() reads it: the header, a raw deflate stream,
  // and the Adler-32 of the contents, taken here in a fraction of the time
  // zlib's own takes; bytes after that are not read.
  unsigned char header[2];
  if (body_size < 2) damaged();
  bytes_at(0, 2, reinterpret_cast<char*>(header));
  if (!accepted_zlib_header(header[0], header[1])) damaged();
  try {
    RawInflater inflater;
    std::unique_ptr<char[]> piece(new char[kInputPiece]);
    ChunkedBytes unpacked;
    std::uint64_t position = 2;
    // Room for one byte more than the trailer states: a stream that holds
    // more fills it, and is told apart from one that holds exactly that.
    const std::uint64_t room = static_cast<std::uint64_t>(length) + 1;
    std::uint64_t given = 0;
    std::uint32_t adler = 1;
    int result = Z_OK;
    while (result != Z_STREAM_END) {
      if (inflater->avail_in == 0) {
        if (position >= body_size) damaged();
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kInputPiece, body_size - position));
        bytes_at(position, count, piece.get());
        position += count;
        inflater->next_in = reinterpret_cast<Bytef*>(piece.get());
        inflater->avail_in = static_cast<uInt>(count);
      }
      if (inflater->avail_out == 0) {
        if (given == room) damaged();
        if (unpacked.chunk_count() > 0) {
          adler = adler32_of(adler, unpacked.chunk(unpacked.chunk_count() - 1), ChunkedBytes::kChunkSize);
        }
        inflater->next_out = reinterpret_cast<Bytef*>(unpacked.append_chunk());
        inflater->avail_out = static_cast<uInt>(std::min<std::uint64_t>(ChunkedBytes::kChunkSize, room - given));
        given += inflater->avail_out;
      }
      result = inflate(inflater.get(), Z_NO_FLUSH);
      if (result != Z_OK && result != Z_STREAM_END) damaged();
    }
    if (inflater->total_out != length) damaged();
    const std::size_t last = length - (unpacked.chunk_count() - 1) * ChunkedBytes::kChunkSize;
    unpacked.shorten_last_chunk(last);
    adler = adler32_of(adler, unpacked.chunk(unpacked.chunk_count() - 1), last);
    // The check value follows the deflate stream.
    const std::uint64_t check_at = position - inflater->avail_in;
    if (check_at + 4 > body_size) damaged();
    unsigned char check[4];
    bytes_at(check_at, 4, reinterpret_cast<char*>(check));
    if (big_endian(check) != adler) damaged();
    contents = std::move(unpacked);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kNotEnoughMemory);
  }
}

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
  ChunkedBytes contents;
  unpack_plain_sequence(
      packed.size(),
      [&packed](std::uint64_t position, std::size_t count, char* to) { packed.copy(to, count, position); },
      contents, limit);
  try {
    return contents.joined();
  } catch (const std::bad_alloc&) {
    throw std::runtime_error(kNotEnoughMemory);
  }
}

}  // namespace prolog
