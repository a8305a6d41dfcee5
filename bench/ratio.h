// Library against raw code doing the same work, in one process, interleaved.

#ifndef PROLOG_BENCH_RATIO_H
#define PROLOG_BENCH_RATIO_H

#include <SWI-Prolog.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace prolog_bench {

// Marks the benchmark as failed when the work did not give what it should.
inline void expect(benchmark::State& state, bool holds, const char* what) {
  if (!holds) state.SkipWithError(what);
}

// The raw side's foreign frame, discarded at the end of its scope.
class RawFrame {
 public:
  RawFrame() : id_(PL_open_foreign_frame()) {}
  ~RawFrame() { PL_discard_foreign_frame(id_); }
  RawFrame(const RawFrame&) = delete;
  RawFrame& operator=(const RawFrame&) = delete;

 private:
  fid_t id_;
};

// Each iteration runs `batch` operations of the library and `batch` of the
// raw code, taking turns at going first, and times both. The time reported
// is the library's (manual time: register with ->UseManualTime()); the
// counters give both times per operation and their ratio, so that a
// machine that slows down under load slows both sides alike.
template <typename Library, typename Raw>
void compare_with_raw(benchmark::State& state, int batch, Library library, Raw raw) {
  using Clock = std::chrono::steady_clock;
  double library_seconds = 0;
  double raw_seconds = 0;
  std::int64_t operations = 0;
  bool library_first = true;
  for (auto _ : state) {
    double spent[2];
    for (int turn = 0; turn < 2; ++turn) {
      const bool run_library = (turn == 0) == library_first;
      const Clock::time_point start = Clock::now();
      if (run_library) {
        for (int i = 0; i < batch; ++i) library();
      } else {
        for (int i = 0; i < batch; ++i) raw();
      }
      spent[run_library ? 0 : 1] = std::chrono::duration<double>(Clock::now() - start).count();
    }
    library_first = !library_first;
    library_seconds += spent[0];
    raw_seconds += spent[1];
    operations += batch;
    state.SetIterationTime(spent[0]);
  }
  state.SetItemsProcessed(operations);
  state.counters["library_ns"] = library_seconds * 1e9 / static_cast<double>(operations);
  state.counters["raw_ns"] = raw_seconds * 1e9 / static_cast<double>(operations);
  state.counters["ratio"] = raw_seconds > 0 ? library_seconds / raw_seconds : 0;
}

}  // namespace prolog_bench

#endif  // PROLOG_BENCH_RATIO_H
