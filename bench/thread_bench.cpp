// Calls per second over all threads, each with its own engine, calling
// query on one table: the library against raw code with handles made once
// and raw code that looks everything up by text on every call.

#include <SWI-Prolog.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <prolog/engine.h>
#include <prolog/interpreter.h>

#include "program_loader.h"

namespace {

const char kModule[] = "bench_threads";
// String copies of the names, made once so that the timed loops don't build one for each query.
const std::string kModuleText = kModule;
const std::string kItem = "item";
constexpr int kWorkingSet = 1000;

void load_program() {
  prolog_bench::load_once(kModule, prolog_bench::item_table(0, kWorkingSet - 1));
}

// Loads the program once, on the benchmark's first thread, before the
// others start calling.
void prepare(benchmark::State& state) {
  // The other threads may go on with their own setup meanwhile, but the benchmark loop starts
  // behind a barrier that all threads must reach, so no timed call runs before the load is done.
  // The caller needs its engine first, because loading runs Prolog.
  if (state.thread_index() == 0) load_program();
}

std::vector<std::vector<std::string>> working_set() {
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < kWorkingSet; ++i) {
    const std::string n = std::to_string(i);
    rows.push_back({"key_" + n, "value_" + n});
  }
  return rows;
}

// Texts never seen before on every call: key and value named after the
// thread and a running count.
class DistinctTexts {
 public:
  explicit DistinctTexts(int thread) : thread_(thread) {}
  // Overwrites both elements, so args must already hold two. Thread 3 gets k3_1 and v3_1 first,
  // then k3_2 and v3_2; the thread number keeps threads from sharing texts. The longest possible
  // text, with a 64-bit count, still fits the 48 bytes.
  void next(std::vector<std::string>& args) {
    char text[48];
    const int length = std::snprintf(text, sizeof text, "k%d_%ld", thread_, ++count_);
    args[0].assign(text, static_cast<std::size_t>(length));
    text[0] = 'v';
    args[1].assign(text, static_cast<std::size_t>(length));
  }

 private:
  int thread_;
  long count_ = 0;
};

// Needs an open foreign frame that holds the arguments. Cutting the query drops its remaining
// choice points and closes it, which must happen before the caller discards that frame. A caught
// exception also comes back as 0.
int raw_first_solution(module_t module, predicate_t predicate, term_t arguments) {
  const qid_t query = PL_open_query(module, PL_Q_CATCH_EXCEPTION, predicate, arguments);
  const int found = PL_next_solution(query);
  PL_cut_query(query);
  return found;
}

// The raw call with every handle made from text on the spot.
int raw_call_by_text(const std::vector<std::string>& args) {
  // The frame owns the term references made below; without it each call would leave two more on
  // the engine's stack.
  const fid_t frame = PL_open_foreign_frame();
  // The two references are consecutive, so arguments + 1 is the second argument.
  const term_t arguments = PL_new_term_refs(2);
  PL_put_atom_nchars(arguments, args[0].size(), args[0].data());
  PL_put_atom_nchars(arguments + 1, args[1].size(), args[1].data());
  const atom_t module_atom = PL_new_atom(kModule);
  const atom_t name = PL_new_atom("item");
  const module_t module = PL_new_module(module_atom);
  const predicate_t predicate = PL_pred(PL_new_functor(name, 2), module);
  // PL_new_atom adds a reference on each call, so these give it back; otherwise the counts would
  // grow with every call. They come after the module and functor are made from the atoms.
  PL_unregister_atom(module_atom);
  PL_unregister_atom(name);
  const int found = raw_first_solution(module, predicate, arguments);
  PL_discard_foreign_frame(frame);
  return found;
}

void BM_Threads_Library(benchmark::State& state) {
  // Declared first so that it outlives the interpreter, and made before any call into Prolog on
  // this thread.
  prolog::CPrologEngine engine("");
  prepare(state);
  prolog::CInterpreter prolog;
  const auto rows = working_set();
  // Spreads the threads over the table: thread 3 starts at row 111, and the index wraps after row
  // 999.
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 37;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prolog.query(kModuleText, kItem, rows[next++ % kWorkingSet]));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Threads_RawHandlesOnce(benchmark::State& state) {
  prolog::CPrologEngine engine("");
  prepare(state);
  const module_t module = PL_new_module(PL_new_atom(kModule));
  const predicate_t predicate = PL_predicate("item", 2, kModule);
  std::vector<atom_t> keys;
  std::vector<atom_t> values;
  for (const auto& row : working_set()) {
    // The references taken here keep the atoms from garbage collection while the loop uses the
    // bare handles; they are given back after the loop, while the engine still exists.
    keys.push_back(PL_new_atom(row[0].c_str()));
    values.push_back(PL_new_atom(row[1].c_str()));
  }
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 37;
  for (auto _ : state) {
    const std::size_t i = next++ % kWorkingSet;
    // Handles are reused, but the frame, argument references and query are still made for each
    // call, as term references can't outlive their frame.
    const fid_t frame = PL_open_foreign_frame();
    const term_t arguments = PL_new_term_refs(2);
    PL_put_atom(arguments, keys[i]);
    PL_put_atom(arguments + 1, values[i]);
    benchmark::DoNotOptimize(raw_first_solution(module, predicate, arguments));
    PL_discard_foreign_frame(frame);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    PL_unregister_atom(keys[i]);
    PL_unregister_atom(values[i]);
  }
  state.SetItemsProcessed(state.iterations());
}

// Walks the same rows from the same offsets as the library's benchmark, so the two differ in the
// call and not in the data.
void BM_Threads_RawPerCallLookups(benchmark::State& state) {
  prolog::CPrologEngine engine("");
  prepare(state);
  const auto rows = working_set();
  std::size_t next = static_cast<std::size_t>(state.thread_index()) * 37;
  for (auto _ : state) {
    benchmark::DoNotOptimize(raw_call_by_text(rows[next++ % kWorkingSet]));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Threads_LibraryDistinctTexts(benchmark::State& state) {
  prolog::CPrologEngine engine("");
  prepare(state);
  prolog::CInterpreter prolog;
  DistinctTexts texts(state.thread_index());
  // Lives outside the loop so that the strings keep their capacity; formatting the texts is timed
  // here and in the raw counterpart alike.
  std::vector<std::string> args(2);
  for (auto _ : state) {
    texts.next(args);
    benchmark::DoNotOptimize(prolog.query(kModuleText, kItem, args));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Threads_RawPerCallDistinctTexts(benchmark::State& state) {
  prolog::CPrologEngine engine("");
  prepare(state);
  DistinctTexts texts(state.thread_index());
  std::vector<std::string> args(2);
  for (auto _ : state) {
    texts.next(args);
    benchmark::DoNotOptimize(raw_call_by_text(args));
  }
  state.SetItemsProcessed(state.iterations());
}

// Wall-clock time makes items per second the rate of all threads together, since the benchmark
// library sums the items each thread reports. The text begins with an arrow because it continues
// the expression that BENCHMARK leaves open.
#define THREAD_COUNTS ->UseRealTime()->Threads(1)->Threads(2)->Threads(4)->Threads(8)->Threads(15)
BENCHMARK(BM_Threads_Library) THREAD_COUNTS;
BENCHMARK(BM_Threads_RawHandlesOnce) THREAD_COUNTS;
BENCHMARK(BM_Threads_RawPerCallLookups) THREAD_COUNTS;
BENCHMARK(BM_Threads_LibraryDistinctTexts) THREAD_COUNTS;
BENCHMARK(BM_Threads_RawPerCallDistinctTexts) THREAD_COUNTS;
#undef THREAD_COUNTS

}  // namespace
