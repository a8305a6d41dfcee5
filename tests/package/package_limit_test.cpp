// A small package whose contents are far larger than any program: refused
// by the default limit before anything is unpacked or written.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include <boost/filesystem.hpp>

#include <prolog/prolog.h>

#include "package/format/scrambler.h"
#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;

// The package of `size` zero bytes, deflated a chunk at a time so that the
// contents never exist in memory.
std::string package_of_zeros(std::uint64_t size) {
  z_stream stream{};
  EXPECT_EQ(deflateInit(&stream, Z_BEST_SPEED), Z_OK);
  const std::string zeros(1 << 20, '\0');
  std::string packed;
  char out[1 << 16];
  for (std::uint64_t done = 0; done < size;) {
    const std::uint64_t chunk = std::min<std::uint64_t>(zeros.size(), size - done);
    done += chunk;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = static_cast<uInt>(chunk);
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, flush);
      packed.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  for (int i = 0; i < 4; ++i) packed.push_back(static_cast<char>((size >> (8 * i)) & 0xFF));
  prolog::scramble_bytes(packed);
  return packed;
}

TEST(PackageLimitTest, AGibibyteOfContentsIsRefusedAndNothingIsWritten) {
  const TemporaryDirectory programs, scratch;
  ASSERT_EQ(setenv("TMPDIR", scratch.path().c_str(), 1), 0);
  const std::string package = programs.file("zeros.p.biq");
  prolog_test::write_file(package, package_of_zeros(std::uint64_t(1) << 30));
  ASSERT_LT(boost::filesystem::file_size(package), 8u << 20);

  prolog::CInterpreter prolog;
  EXPECT_FALSE(prolog.consult(prolog_test::test_module(), package));
  EXPECT_TRUE(boost::filesystem::is_empty(scratch.path()));
  unsetenv("TMPDIR");
}

}  // namespace
