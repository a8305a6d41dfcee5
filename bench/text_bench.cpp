// The text conventions at the library's boundary: list texts and quoted
// texts. None needs the engine.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <prolog/quoting.h>
#include <prolog/text.h>

#include "sample_texts.h"

namespace {

// A list text as a host writes it, with a blank after each comma for
// list2terms to trim.
std::string spaced_list(const std::vector<std::string>& elements) {
  std::string list = "[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) list += ", ";
    list += elements[i];
  }
  return list + "]";
}

void BM_List2Terms(benchmark::State& state) {
  const std::string list = spaced_list(prolog_bench::atom_names(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    std::vector<std::string> elements;
    prolog::list2terms(list, &elements);
    benchmark::DoNotOptimize(elements.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(BM_List2Terms)->Arg(4)->Arg(64)->Arg(1024)->Arg(16384);

void BM_Terms2List(benchmark::State& state) {
  const std::vector<std::string> elements =
      prolog_bench::atom_names(static_cast<std::size_t>(state.range(0)));
  std::size_t list_bytes = 0;
  for (auto _ : state) {
    const std::string list = prolog::terms2list(elements);
    list_bytes = list.size();
    benchmark::DoNotOptimize(list.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(list_bytes));
}
BENCHMARK(BM_Terms2List)->Arg(4)->Arg(64)->Arg(1024)->Arg(16384);

// Bytes are those of the plain text, for escape and unescape alike.
void BM_Escape(benchmark::State& state) {
  const std::string text = prolog_bench::marked_prose(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::string quoted = prolog::escape(text);
    benchmark::DoNotOptimize(quoted.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Escape)->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);

void BM_Unescape(benchmark::State& state) {
  const std::string quoted =
      prolog::escape(prolog_bench::marked_prose(static_cast<std::size_t>(state.range(0))));
  for (auto _ : state) {
    const std::string plain = prolog::unescape(quoted);
    benchmark::DoNotOptimize(plain.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Unescape)->Arg(64)->Arg(1 << 10)->Arg(64 << 10)->Arg(1 << 20);

// quote_atom of atom names that need no quotes, and of prose that does.
void BM_QuoteAtom(benchmark::State& state) {
  const std::vector<std::string> texts =
      state.range(0) == 0 ? prolog_bench::atom_names(1000)
                          : std::vector<std::string>(1, prolog_bench::marked_prose(64 << 10));
  std::size_t bytes = 0;
  for (const std::string& text : texts) bytes += text.size();
  for (auto _ : state) {
    for (const std::string& text : texts) {
      const std::string quoted = prolog::quote_atom(text);
      benchmark::DoNotOptimize(quoted.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_QuoteAtom)->Arg(0)->Arg(1)->ArgNames({"prose"});

}  // namespace
