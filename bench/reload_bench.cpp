// How long a call into a module takes while another thread reloads the
// module's package, against the same call with no reload running: each
// caller thread times every call it makes, and the benchmark reports the
// median, the 99th percentile and the maximum of those times. A call that
// meets a reload waits for it, so the tail is the reload's own time.
//
// Arguments: reloading (0 or 1), the program's size in facts, and the
// caller threads. Each call is a `query` of one ground fact of the program.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include <prolog/engine.h>
#include <prolog/interpreter.h>

#include "support/temporary_directory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Two versions of a price table under one source name, packed once per
// size; `live` is the package the module is loaded from.
struct Versions {
  prolog_test::TemporaryDirectory directory;
  std::string live;

  explicit Versions(int facts) {
    prolog::CInterpreter prolog;
    for (int version = 1; version <= 2; ++version) {
      const std::string folder = directory.file("v" + std::to_string(version));
      boost::filesystem::create_directories(folder);
      std::string text;
      for (int k = 0; k < facts; ++k) {
        text += "price(i" + std::to_string(k) + ", p" + std::to_string(k * version) + ").\n";
      }
      prolog_test::write_file(folder + "/rules.p", text);
      if (!prolog.qcompile("bench_reload_compile", folder + "/rules.p")) {
        throw std::runtime_error("qcompile failed");
      }
    }
    boost::filesystem::create_directories(directory.file("live"));
    live = directory.file("live/rules.biq");
    put_in_place(1);
  }

  void put_in_place(int version) const {
    const std::string next = directory.file("live/next.biq");
    boost::filesystem::copy_file(directory.file("v" + std::to_string(version) + "/rules.p.biq"),
                                 next, boost::filesystem::copy_option::overwrite_if_exists);
    boost::filesystem::rename(next, live);
  }
};

const Versions& versions(int facts) {
  static std::vector<std::pair<int, std::unique_ptr<Versions>>> made;
  for (const auto& entry : made) {
    if (entry.first == facts) return *entry.second;
  }
  made.emplace_back(facts, std::make_unique<Versions>(facts));
  return *made.back().second;
}

double percentile(std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const std::size_t index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

void BM_CallWhileReloading(benchmark::State& state) {
  const bool reloading = state.range(0) != 0;
  const int facts = static_cast<int>(state.range(1));
  const int callers = static_cast<int>(state.range(2));
  const std::string module = "bench_reload_" + std::to_string(facts);
  const Versions& files = versions(facts);
  prolog::CInterpreter prolog;
  if (!prolog.consult(module, files.live)) throw std::runtime_error("consult failed");

  std::atomic<bool> stop{false};
  std::atomic<long> reloads{0};
  std::vector<std::vector<double>> times(static_cast<std::size_t>(callers));
  std::vector<std::thread> threads;
  for (int c = 0; c < callers; ++c) {
    threads.emplace_back([&, c] {
      prolog::CPrologEngine engine("");
      prolog::CInterpreter interpreter;
      std::vector<double>& mine = times[static_cast<std::size_t>(c)];
      mine.reserve(1 << 20);
      for (long i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        const int k = static_cast<int>(i % facts);
        const std::string item = "i" + std::to_string(k);
        const Clock::time_point start = Clock::now();
        // The price of either version: true whichever program is loaded.
        const bool found = interpreter.query(module, "price", {item, "p" + std::to_string(k)}) ||
                           interpreter.query(module, "price", {item, "p" + std::to_string(2 * k)});
        mine.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        benchmark::DoNotOptimize(found);
      }
    });
  }
  for (auto _ : state) {
    // One round: a reload (or the time one takes, idle) and its settling.
    if (reloading) {
      files.put_in_place(1 + static_cast<int>(reloads % 2));
      const Clock::time_point start = Clock::now();
      if (!prolog.consult(module, files.live)) state.SkipWithError("reload failed");
      ++reloads;
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    } else {
      state.SetIterationTime(0.001);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  stop = true;
  for (std::thread& thread : threads) thread.join();

  std::vector<double> all;
  for (const auto& mine : times) all.insert(all.end(), mine.begin(), mine.end());
  std::sort(all.begin(), all.end());
  state.counters["calls"] = static_cast<double>(all.size());
  state.counters["median_ns"] = percentile(all, 0.5);
  state.counters["p99_ns"] = percentile(all, 0.99);
  state.counters["p999_ns"] = percentile(all, 0.999);
  state.counters["max_ns"] = all.empty() ? 0 : all.back();
  state.counters["reloads"] = static_cast<double>(reloads.load());
}

// Reloading or not; facts; caller threads. Each round is a reload (timed:
// the benchmark's own time is the reload's) followed by 2 ms of calls.
BENCHMARK(BM_CallWhileReloading)
    ->ArgNames({"reloading", "facts", "callers"})
    ->ArgsProduct({{0, 1}, {300, 3000}, {1, 8}})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
