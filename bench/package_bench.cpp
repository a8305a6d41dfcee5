// Packing and unpacking package contents (zlib body, length trailer,
// scrambler) and reading a package file, on compiled program text from
// 1 KiB to 1 MiB. Bytes are those of the unpacked contents throughout.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "package/format/compression.h"
#include "package/format/package_file.h"
#include "package/format/scrambler.h"
#include "sample_texts.h"
#include "support/temporary_directory.h"

namespace {

std::string contents_for(const benchmark::State& state) {
  return prolog_bench::compiled_program(static_cast<std::size_t>(state.range(0)));
}

void report_contents_bytes(benchmark::State& state) {
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The bytes of the package file for `contents`.
std::string file_bytes_of(const std::string& contents) {
  std::string bytes = prolog::compress_text(contents);
  prolog::scramble_bytes(bytes);
  return bytes;
}

// What writing a package does before the file is written.
void BM_PackContents(benchmark::State& state) {
  const std::string contents = contents_for(state);
  std::size_t packed_bytes = 0;
  for (auto _ : state) {
    const std::string packed = file_bytes_of(contents);
    packed_bytes = packed.size();
    benchmark::DoNotOptimize(packed.data());
  }
  report_contents_bytes(state);
  state.counters["ratio"] = static_cast<double>(contents.size()) / static_cast<double>(packed_bytes);
}

// What reading a package does once the file is read: unscrambling the
// file's bytes in place and decompressing them.
std::string unpacked_from(std::string file_bytes) {
  prolog::scramble_bytes(file_bytes);
  return prolog::decompress_text(file_bytes);
}

void BM_UnpackContents(benchmark::State& state) {
  const std::string contents = contents_for(state);
  const std::string file_bytes = file_bytes_of(contents);
  for (auto _ : state) {
    const std::string unpacked = unpacked_from(file_bytes);
    benchmark::DoNotOptimize(unpacked.data());
  }
  if (unpacked_from(file_bytes) != contents) state.SkipWithError("the contents did not come back");
  report_contents_bytes(state);
}

void BM_ScrambleBytes(benchmark::State& state) {
  std::string bytes = contents_for(state);
  for (auto _ : state) {
    prolog::scramble_bytes(bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  report_contents_bytes(state);
}

// read_package on a file in the page cache: the file calls, unscrambling
// and decompressing.
void BM_ReadPackageFile(benchmark::State& state) {
  const std::string contents = contents_for(state);
  const prolog_test::TemporaryDirectory directory;
  const std::string path = directory.file("program.p.biq");
  prolog::write_package(path, contents);
  std::string unpacked;
  for (auto _ : state) {
    prolog::read_package(path, unpacked);
    benchmark::DoNotOptimize(unpacked.data());
  }
  if (unpacked != contents) state.SkipWithError("the contents did not come back");
  report_contents_bytes(state);
}

BENCHMARK(BM_PackContents)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_UnpackContents)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_ScrambleBytes)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);
BENCHMARK(BM_ReadPackageFile)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

}  // namespace
