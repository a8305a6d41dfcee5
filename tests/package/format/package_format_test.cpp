// The package file format: the scrambler, packing with its length trailer,
// and writing and reading package files, damaged ones included.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "package/format/checksums.h"
#include "package/format/compression.h"
#include "package/format/package_file.h"
#include "package/format/scrambler.h"
#include "platform/path_conventions.h"
#include "support/temporary_directory.h"
#include "support/thrown_message.h"

namespace {

using prolog_test::read_file;
using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

// Checks the package format layer by layer: a zlib stream followed by a four-byte length, the
// whole scrambled, then stored in a file. Expected values come where possible from a second
// source, zlib itself or a plain byte-by-byte generator, so that an error shared by writer and
// reader still shows. Damage is done either to the unscrambled bytes or to the file, and the file
// tests also make writes fail and look at what is left in the directory.
const char kDecompressingError[] = "Decompressing error.";

// The contents of the committed package tests/data/package/colours.biq.
const std::string kFixtureContents =
    std::string("colour(red).\ncolour(green).\n") + '\0' + "\x80\xE9\xFF" + "end\n";

// The fixed seed gives the same bytes on each run, so a failure can be repeated. One draw per byte
// also makes a shorter result a prefix of a longer one.
std::string random_bytes(std::size_t size) {
  std::mt19937 generator(42);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFFu);
  return bytes;
}

std::string zlib_compress(const std::string& contents) {
  // `size` goes in as the room available, the worst case for this input, and comes back as the
  // bytes used, hence the resize below.
  uLongf size = compressBound(static_cast<uLong>(contents.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(contents.data()),
           static_cast<uLong>(contents.size()));
  out.resize(size);
  return out;
}

// The message of the std::runtime_error that `step` throws.
std::string error_of(const std::function<void()>& step) {
  return prolog_test::thrown_message<std::runtime_error>(step);
}

std::string decompress_error(const std::string& packed) {
  return error_of([&] { prolog::decompress_text(packed); });
}

// The order of a directory iteration is unspecified, so callers compare only the number of names
// or a list of one.
std::vector<std::string> directory_entries(const std::string& directory) {
  std::vector<std::string> names;
  for (const auto& entry : boost::filesystem::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ScrambleBytesTest, IsItsOwnInverseAndKeyedByPositionOnly) {
  const std::string original = random_bytes(1000);
  std::string twice = original;
  prolog::scramble_bytes(twice);
  EXPECT_NE(twice, original);
  prolog::scramble_bytes(twice);
  EXPECT_EQ(twice, original);

  // The key stream is what scrambling zero bytes gives; any data is
  // scrambled by exclusive-or with that same stream.
  std::string key(original.size(), '\0');
  prolog::scramble_bytes(key);
  std::string scrambled = original;
  prolog::scramble_bytes(scrambled);
  for (std::size_t i = 0; i < original.size(); ++i) {
    ASSERT_EQ(scrambled[i], static_cast<char>(original[i] ^ key[i])) << "at byte " << i;
  }
  // A key that depended on the total length would pass the checks above but fail here, where ten
  // bytes must scramble as they do at the head of a thousand.
  std::string prefix = original.substr(0, 10);
  prolog::scramble_bytes(prefix);
  EXPECT_EQ(prefix, scrambled.substr(0, 10));
}

// The generator as docs/package_format.md gives it, one byte at a time.
std::string scrambled_by_definition(const std::string& bytes) {
  std::uint32_t state = 0x9E3779B9u;
  std::string result = bytes;
  for (char& byte : result) {
    // The square wraps at 32 bits and the cast keeps its bits 16 to 23. For the first state the
    // wrapped square's upper half is 0xE35E, so the first key byte is 0x5E and a first byte of
    // 0x78 becomes 0x26.
    byte = static_cast<char>(static_cast<unsigned char>(byte) ^ ((state * state) >> 16));
    // The state moves on without looking at the data, which is what makes the key depend on
    // position alone.
    state = state * 1664525u + 1013904223u;
  }
  return result;
}

TEST(ScrambleBytesTest, IsTheDocumentedGeneratorAtEveryLengthAndAlignment) {
  const std::string original = random_bytes(1100);
  for (std::size_t length = 0; length <= 300; ++length) {
    std::string bytes = original.substr(0, length);
    prolog::scramble_bytes(bytes);
    ASSERT_EQ(bytes, scrambled_by_definition(original.substr(0, length))) << "length " << length;
  }
  // From and to positions of every alignment, and in place.
  for (std::size_t offset = 0; offset < 40; ++offset) {
    // Source and destination shift by the same offset. The furthest read ends at 39 + 1000 = 1039,
    // inside the 1100 bytes of `original`.
    std::string output(1000 + offset, '\0');
    prolog::scramble_copy(original.data() + offset, &output[offset], 1000);
    ASSERT_EQ(output.substr(offset), scrambled_by_definition(original.substr(offset, 1000)))
        << "offset " << offset;
    std::string in_place = original.substr(offset, 1000);
    prolog::scramble_copy(in_place.data(), &in_place[0], in_place.size());
    ASSERT_EQ(in_place, output.substr(offset)) << "offset " << offset;
  }
}

TEST(CompressTextTest, IsTheZlibStreamFollowedByTheLittleEndianLength) {
  // 300 repeated and 4360 random bytes make 0x1234 = 4660, whose two low bytes differ, so a
  // trailer in the wrong byte order cannot pass.
  const std::string contents = std::string(300, 'a') + random_bytes(0x1234 - 300);
  const std::string packed = prolog::compress_text(contents);
  // Stops the test on a wrong size, since `packed.size() - 4` would wrap around for a result
  // shorter than four bytes.
  ASSERT_EQ(packed.size(), zlib_compress(contents).size() + 4);
  EXPECT_EQ(packed.substr(0, packed.size() - 4), zlib_compress(contents));
  EXPECT_EQ(packed.substr(packed.size() - 4), std::string("\x34\x12\x00\x00", 4));
}

TEST(CompressTextTest, OnlyLengthsBelowFourGibibytesFitTheTrailer) {
  // The limit is tested on the predicate alone, which spares the test a 4 GiB text: 2^32 - 1 still
  // fits four bytes, 2^32 needs a fifth.
  EXPECT_TRUE(prolog::fits_length_trailer(0));
  EXPECT_TRUE(prolog::fits_length_trailer(0xFFFFFFFFull));
  EXPECT_FALSE(prolog::fits_length_trailer(0x100000000ull));
}

TEST(PackageFileTest, RoundTripsAnyBytesAtCompressedSizePlusFour) {
  TemporaryDirectory directory;
  const std::string package = directory.file("p.biq");
  const std::string cases[] = {
      "",
      std::string(3, '\0'),
      "\x80\x9F\xE9\xFF",
      "colour(red).\n",
      random_bytes(100000),
  };
  for (const std::string& contents : cases) {
    prolog::write_package(package, contents);
    // Scrambling replaces bytes one for one, so the file is as long as the packed text.
    EXPECT_EQ(read_file(package).size(), zlib_compress(contents).size() + 4)
        << "contents of " << contents.size() << " bytes";
    // Starting from other text shows that reading replaces the string, also when the package holds
    // nothing.
    std::string read_back = "stale";
    prolog::read_package(package, read_back);
    EXPECT_EQ(read_back, contents);
  }
}

TEST(PackageFileTest, ReadsTheCommittedPackage) {
  std::string contents;
  // A round trip would still pass if writer and reader changed together; a file written earlier
  // shows that existing packages stay readable.
  prolog::read_package(std::string(PROLOG_EMBED_TEST_DATA) + "/package/colours.biq", contents);
  EXPECT_EQ(contents, kFixtureContents);
}

TEST(PackageFileTest, ReadsAndWritesThroughNativeNames) {
  TemporaryDirectory directory;
  std::string native = directory.file("n.biq");
  // Only where Windows path forms apply is a backslash a separator; elsewhere it would be part of
  // the file's name.
  if (prolog::kWindowsPathForms) {
    for (char& c : native) {
      if (c == '/') c = '\\';
    }
  }
  prolog::write_package(native, "x");
  ASSERT_TRUE(prolog_test::file_exists(directory.file("n.biq")));
  std::string contents;
  prolog::read_package(native, contents);
  EXPECT_EQ(contents, "x");
}

TEST(PackageFileTest, MissingFileOrDirectoryIsNoPackage) {
  TemporaryDirectory directory;
  for (const std::string& path : {directory.file("missing.biq"), directory.path()}) {
    std::string contents = "kept";
    EXPECT_EQ(error_of([&] { prolog::read_package(path, contents); }), "File doesn't exist") << path;
    // A failed read must leave the caller's string untouched.
    EXPECT_EQ(contents, "kept");
  }
}

// What a package holds before scrambling, for damaging it on purpose.
std::string plain_fixture() {
  std::string bytes = read_file(std::string(PROLOG_EMBED_TEST_DATA) + "/package/colours.biq");
  // Scrambling is its own inverse, so this gives back the zlib stream and its length trailer.
  prolog::scramble_bytes(bytes);
  return bytes;
}

// Overwrites the last four bytes, low byte first, so `packed` must have at least four. A length of
// 0x1234 is stored as 34 12 00 00.
std::string with_trailer(std::string packed, std::uint32_t length) {
  for (std::size_t i = 0; i < 4; ++i) {
    packed[packed.size() - 4 + i] = static_cast<char>((length >> (8 * i)) & 0xFFu);
  }
  return packed;
}

TEST(DecompressTextTest, RefusesATrailerThatStatesAnotherLength) {
  const std::string packed = plain_fixture();
  const auto real = static_cast<std::uint32_t>(kFixtureContents.size());
  // The untouched bytes must be accepted first, so that the refusals below can only come from the
  // trailer.
  ASSERT_EQ(prolog::decompress_text(packed), kFixtureContents);
  // 0xFFFFFFFF would ask for 4 GiB before zlib ever saw the stream.
  for (std::uint32_t length : {0u, real - 1, real + 1, 0xFFFFFFFFu}) {
    EXPECT_EQ(decompress_error(with_trailer(packed, length)), kDecompressingError) << length;
  }
}

TEST(DecompressTextTest, RefusesEveryTruncation) {
  const std::string packed = plain_fixture();
  // Below four bytes there is no room for a trailer; from there on, the last four bytes that
  // remain are taken for the length.
  for (std::size_t size = 0; size < packed.size(); ++size) {
    EXPECT_EQ(decompress_error(packed.substr(0, size)), kDecompressingError) << size << " bytes";
  }
}

TEST(ChecksumsTest, AreZlibsAtEveryLengthAlignmentAndStart) {
  const std::string bytes = random_bytes(70000);
  const std::string all_ones(70000, '\xFF');  // the largest sums
  for (const std::string* data : {&bytes, &all_ones}) {
    for (std::size_t offset = 0; offset < 40; ++offset) {
      // At offset 0 each length up to 700 is tried; the other offsets take steps of 37, which
      // gives 19 lengths each and keeps the run short.
      for (std::size_t length = 0; length <= 700; length += (offset == 0 ? 1 : 37)) {
        const auto* at = reinterpret_cast<const Bytef*>(data->data() + offset);
        // Running values with both halves below the Adler-32 base.
        for (const std::uint32_t start : {0u, 1u, 0xFFF0FFF0u, 0x12345678u}) {
          // The Adler-32 base is 65521, so the start 0xFFF0FFF0 has both halves at 65520, the
          // largest value a finished sum can hold.
          ASSERT_EQ(prolog::adler32_of(start, at, length), adler32_z(start, at, length)) << length << " at " << offset;
          ASSERT_EQ(prolog::crc32_of(start, at, length), crc32_z(start, at, length)) << length << " at " << offset;
        }
      }
    }
    // Adler-32 sums kept in 32 bits must be reduced at least every 5552 bytes, a point the
    // 700-byte runs above never reach.
    EXPECT_EQ(prolog::adler32_of(1, data->data(), data->size()),
              adler32_z(1, reinterpret_cast<const Bytef*>(data->data()), data->size()));
    EXPECT_EQ(prolog::crc32_of(0, data->data(), data->size()),
              crc32_z(0, reinterpret_cast<const Bytef*>(data->data()), data->size()));
  }
}

// The stream is inflated raw and its check value taken by the library: it
// accepts and refuses exactly what zlib's uncompress() does, header, check
// value and bytes after the stream included.
TEST(DecompressTextTest, AcceptsAndRefusesWhatUncompressDoes) {
  const std::string contents = std::string(500, 'x') + random_bytes(3000);
  const std::string stream = zlib_compress(contents);
  std::vector<std::string> streams;
  for (int value = 0; value < 256; ++value) {
    // These are the two header bytes and the first and last byte of the check value. Among the 256
    // values is the byte already there, so valid streams are tried as well.
    for (std::size_t position : {std::size_t{0}, std::size_t{1}, stream.size() - 4, stream.size() - 1}) {
      std::string changed = stream;
      changed[position] = static_cast<char>(value);
      streams.push_back(changed);
    }
  }
  streams.push_back(stream + "after the stream");
  streams.push_back(stream.substr(0, stream.size() - 1));
  for (const std::string& candidate : streams) {
    // With one spare byte, a stream that yields one byte too many is still read by zlib and then
    // turned down by the size comparison.
    std::string expected(contents.size() + 1, '\0');
    uLongf size = expected.size();
    const bool zlib_reads = uncompress(reinterpret_cast<Bytef*>(&expected[0]), &size,
                                       reinterpret_cast<const Bytef*>(candidate.data()), candidate.size()) == Z_OK &&
                            size == contents.size();
    // The four spaces only make room for the trailer, so the candidate itself reaches the library
    // unaltered.
    const std::string packed = with_trailer(candidate + "    ", static_cast<std::uint32_t>(contents.size()));
    if (zlib_reads) {
      expected.resize(size);
      ASSERT_EQ(prolog::decompress_text(packed), expected);
    } else {
      ASSERT_EQ(decompress_error(packed), kDecompressingError);
    }
  }
}

TEST(PackageFileTest, EveryChangedByteOfTheBodyIsAnErrorNeverOtherContents) {
  TemporaryDirectory directory;
  const std::string package = directory.file("damaged.biq");
  const std::string good = read_file(std::string(PROLOG_EMBED_TEST_DATA) + "/package/colours.biq");
  // Leaves out the four trailer bytes; adding on the left avoids the wrap-around that `good.size()
  // - 4` would have for a shorter file.
  for (std::size_t position = 0; position + 4 < good.size(); ++position) {
    for (int change = 1; change < 256; ++change) {
      std::string damaged = good;
      // `change` is never zero, so the byte always differs. As scrambling is an exclusive-or too,
      // the same bits change in the packed byte underneath.
      damaged[position] = static_cast<char>(damaged[position] ^ change);
      write_file(package, damaged);
      std::string contents;
      const std::string error = error_of([&] { prolog::read_package(package, contents); });
      // A change to bits that inflate never reads (the header's level
      // field, the final byte's padding) leaves the contents as they were.
      if (error == prolog_test::kNoException) {
        ASSERT_EQ(contents, kFixtureContents) << "byte " << position << " ^ " << change;
      } else {
        ASSERT_EQ(error, kDecompressingError) << "byte " << position << " ^ " << change;
      }
    }
  }
}

TEST(PackageFileTest, AFailedWriteLeavesTheOldPackage) {
  TemporaryDirectory directory;
  const std::string package = directory.file("p.biq");
  write_file(directory.file("plain"), "not a directory");
  ASSERT_TRUE(boost::filesystem::create_directory(directory.file("d.biq")));
  prolog::write_package(package, "old");
  const std::string old_bytes = read_file(package);

  // The first target has a plain file where its directory should be, the second is itself a
  // directory, so neither can become a package file.
  const std::string failing[] = {directory.file("plain/p.biq"), directory.file("d.biq")};
  for (const std::string& target : failing) {
    EXPECT_EQ(error_of([&] { prolog::write_package(target, "new"); }), "Cannot write the package.")
        << target;
  }
  EXPECT_FALSE(prolog_test::file_exists(directory.file("plain/p.biq")));
  EXPECT_TRUE(boost::filesystem::is_empty(directory.file("d.biq")));
  EXPECT_EQ(read_file(package), old_bytes);
  // The three entries are `plain`, `d.biq` and `p.biq`; a temporary file left behind would be a
  // fourth.
  EXPECT_EQ(directory_entries(directory.path()).size(), 3u) << "a partial file was left";
}

// Runs `body` in a forked child and gives its exit status; the test
// process itself is single-threaded, so forking it is safe.
int status_of_child(const std::function<int()>& body) {
  const pid_t child = fork();
  // `_exit` keeps the child from running the test process's exit handlers and from flushing its
  // copied output buffers a second time. Signal settings and limits set in `body` end with the
  // child.
  if (child == 0) _exit(body());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST(PackageFileTest, AFullDiskLeavesTheOldPackage) {
  TemporaryDirectory directory;
  const std::string package = directory.file("p.biq");
  prolog::write_package(package, "old");
  const std::string old_bytes = read_file(package);

  const int status = status_of_child([&] {
    // A file-size limit makes writes beyond it fail as on a full disk;
    // SIGXFSZ ignored turns the signal into an EFBIG error.
    signal(SIGXFSZ, SIG_IGN);
    const struct rlimit limit = {4096, 4096};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    // Random bytes hardly compress, so the package stays far above the 4096-byte limit; 65536
    // equal bytes would shrink below it and the write would succeed.
    const std::string error = error_of([&] { prolog::write_package(package, random_bytes(65536)); });
    return error == "Cannot write the package." ? 0 : 1;
  });
  // A child killed by a signal has no exit status to read. Otherwise 2 means the limit could not
  // be set and 1 that the message was another.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_file(package), old_bytes);
  EXPECT_EQ(directory_entries(directory.path()), std::vector<std::string>{"p.biq"});
}

TEST(PackageFileTest, ReplacesWhatALinkPointsToAndKeepsItsPermissions) {
  TemporaryDirectory directory;
  const std::string target = directory.file("real.biq");
  const std::string link = directory.file("link.biq");
  prolog::write_package(target, "old");
  // Sets the mode explicitly, so that the expected value does not depend on the umask the test
  // runs under.
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);

  // The new package has to land in the link's target: a file renamed onto the link's own name
  // would replace the link and leave `real.biq` with the old contents.
  prolog::write_package(link, "new");

  struct stat status;
  // `lstat` describes the link itself, where `stat` would follow it and report a regular file.
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  // The mask drops the file-type bits that `st_mode` also carries.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  std::string contents;
  prolog::read_package(target, contents);
  EXPECT_EQ(contents, "new");
}

}  // namespace
