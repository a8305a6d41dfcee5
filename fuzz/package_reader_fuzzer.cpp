// The package reader on arbitrary bytes. The bytes are taken as a package
// file, and so is their scrambled form: each is unscrambled and
// decompressed in memory, and read from a file with read_package. Both
// reads must give the same contents or the same std::runtime_error; no
// other exception may escape. The bytes are also taken as contents, which
// must pack and unpack to themselves.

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
