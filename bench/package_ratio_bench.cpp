// read_package and write_package against zlib alone doing the same
// decompression and compression (compare_with_raw), on 4.4 MB of compiled
// program text.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "package/format/compression.h"
#include "package/format/package_file.h"
#include "ratio.h"
#include "sample_texts.h"
#include "support/temporary_directory.h"

namespace {

constexpr std::size_t kContentsSize = 4400 * 1000;

struct FreeDeleter {
  void operator()(void* block) const { std::free(block); }
};

// read_package of a file in the page cache, against uncompress of its
// (already unscrambled) body into a buffer of the stated size.
void BM_Ratio_ReadPackage(benchmark::State& state) {
  const std::string contents = prolog_bench::compiled_program(kContentsSize);
  const prolog_test::TemporaryDirectory directory;
  const std::string path = directory.file("program.p.biq");
  prolog::write_package(path, contents);
  const std::string packed = prolog::compress_text(contents);
  const std::string body = packed.substr(0, packed.size() - 4);
  std::string unpacked;
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 1, [&] { prolog::read_package(path, unpacked); },
      [&] {
        uLongf size = contents.size();
        std::unique_ptr<Bytef, FreeDeleter> output(static_cast<Bytef*>(std::malloc(size)));
        all &= uncompress(output.get(), &size, reinterpret_cast<const Bytef*>(body.data()),
                          body.size()) == Z_OK;
        benchmark::DoNotOptimize(output.get());
      });
  if (!all || unpacked != contents) state.SkipWithError("the contents did not come back");
  state.counters["packed_bytes"] = static_cast<double>(packed.size());
}
BENCHMARK(BM_Ratio_ReadPackage)->UseManualTime()->Unit(benchmark::kMillisecond);

// write_package, against compress of the contents into a buffer of
// zlib's bound.
void BM_Ratio_WritePackage(benchmark::State& state) {
  const std::string contents = prolog_bench::compiled_program(kContentsSize);
  const prolog_test::TemporaryDirectory directory;
  const std::string path = directory.file("program.p.biq");
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 1, [&] { prolog::write_package(path, contents); },
      [&] {
        uLongf size = compressBound(contents.size());
        std::unique_ptr<Bytef, FreeDeleter> output(static_cast<Bytef*>(std::malloc(size)));
        all &= compress(output.get(), &size, reinterpret_cast<const Bytef*>(contents.data()),
                        contents.size()) == Z_OK;
        benchmark::DoNotOptimize(output.get());
      });
  if (!all) state.SkipWithError("compress failed");
}
BENCHMARK(BM_Ratio_WritePackage)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
