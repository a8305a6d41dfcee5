// The package reader on arbitrary bytes. The bytes are taken as a package
// file, and so is their scrambled form: each is unscrambled and
// decompressed in memory, and read from a file with read_package. Both
// reads must give the same contents or the same std::runtime_error; no
// other exception may escape; and both read exactly what zlib's
// uncompress() reads of the stream. The bytes are also taken as contents, which
// must pack and unpack to themselves.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "fuzz_check.h"
#include "input_file.h"
#include "package/format/compression.h"
#include "package/format/package_file.h"
#include "package/format/scrambler.h"

namespace {

// The contents a read gave, or the message of the std::runtime_error it
// threw.
struct ReadOutcome {
  bool read = false;
  std::string text;

  bool operator==(const ReadOutcome& other) const {
    return read == other.read && text == other.text;
  }
};

template <typename Read>
ReadOutcome outcome_of(Read read) {
  ReadOutcome outcome;
  try {
    outcome.text = read();
    outcome.read = true;
  } catch (const std::runtime_error& error) {
    outcome.text = error.what();
  }
  return outcome;
}

// Reads `file_bytes` as a package in memory and from a file, and checks
// that both reads agree.
void check_package_bytes(const std::string& file_bytes) {
  std::string plain = file_bytes;
  prolog::scramble_bytes(plain);
  std::string scrambled_again = plain;
  prolog::scramble_bytes(scrambled_again);
  require(scrambled_again == file_bytes, "scrambling twice restores the bytes");

  const ReadOutcome in_memory = outcome_of([&] { return prolog::decompress_text(plain); });
  const ReadOutcome from_file = outcome_of([&] {
    const std::string before = "contents before the read";
    std::string contents = before;
    try {
      prolog::read_package(file_holding(file_bytes), contents);
    } catch (const std::runtime_error&) {
      require(contents == before, "a failed read leaves the contents as they were");
      throw;
    }
    return contents;
  });
  require(in_memory == from_file, "read_package gives what decompressing the unscrambled bytes gives");

  // The library inflates the stream raw and takes its check value itself:
  // it reads what zlib's uncompress() reads, and refuses what it refuses.
  if (plain.size() >= 4) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      length |= static_cast<std::uint32_t>(static_cast<unsigned char>(plain[plain.size() - 4 + i])) << (8 * i);
    }
    // Lengths deflate cannot reach are refused before zlib sees the stream.
    if (length <= (plain.size() - 4) * 1032 && length < (1u << 26)) {
      std::string expected(static_cast<std::size_t>(length) + 1, '\0');
      uLongf size = static_cast<uLongf>(expected.size());
      const bool zlib_reads = uncompress(reinterpret_cast<Bytef*>(&expected[0]), &size,
                                         reinterpret_cast<const Bytef*>(plain.data()), plain.size() - 4) == Z_OK &&
                              size == length;
      expected.resize(size);
      require(zlib_reads == in_memory.read && (!zlib_reads || in_memory.text == expected),
              "a package's stream is read as zlib's uncompress reads it");
    }
  }

  if (in_memory.read) {
    require(prolog::decompress_text(prolog::compress_text(in_memory.text)) == in_memory.text,
            "contents read from a package pack again");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // The input as a package file, and as the plain sequence of one: mutating
  // a zlib stream in the clear reaches much deeper into the decompressor
  // than mutating it through the key stream.
  check_package_bytes(bytes);
  std::string scrambled = bytes;
  prolog::scramble_bytes(scrambled);
  check_package_bytes(scrambled);

  const std::string packed = prolog::compress_text(bytes);
  require(!packed.empty() && prolog::decompress_text(packed) == bytes,
          "any bytes pack and unpack to themselves");
  return 0;
}
