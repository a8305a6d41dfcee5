// CQuery against the running engine: walking solutions and reading their
// arguments, and the cost of making and dropping a query.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <string>

#include <prolog/query.h>

#include "program_loader.h"

namespace {

const char kModule[] = "bench_query";
constexpr int kRows = 1000;

// kRows facts of `name`/3, the arguments of row N written by `arguments`.
std::string fact_table(const std::string& name, const std::function<std::string(int)>& arguments) {
  std::string table;
  for (int n = 1; n <= kRows; ++n) table += name + "(" + arguments(n) + ").\n";
  return table;
}

// Tables of the same length and arity that differ in what their arguments
// render from: integers, atoms (one needs quotes in Prolog, which the
// rendering drops), compounds (flattened to their leaves) and lists
// (written out whole).
void load_program() {
  const auto number = [](int n) { return std::to_string(n); };
  std::string program = fact_table("int_row", [&](int n) {
    return number(n) + ", " + number(n * 7919) + ", " + number(-n);
  });
  program += fact_table("atom_row", [&](int n) {
    return "alpha_" + number(n) + ", 'Beta " + number(n) + "', gamma";
  });
  program += fact_table("compound_row", [&](int n) {
    return "point(" + number(n) + ", " + number(n + 1) + "), edge(from(a_" + number(n) + "), to(b, " +
           number(n) + ")), f(x, y)";
  });
  program += fact_table("list_row", [&](int n) {
    return "[" + number(n) + ", x, y], [a_" + number(n) + "], [point(" + number(n) + ", 0)]";
  });
  prolog_bench::load_once(kModule, program);
}

// Walks every solution of `name`/3 once per iteration, reading all three
// arguments of each when `read_arguments`. Items are solutions.
void BM_WalkSolutions(benchmark::State& state, const char* name, bool read_arguments) {
  load_program();
  std::size_t text_bytes = 0;
  std::int64_t solutions = 0;
  for (auto _ : state) {
    prolog::CQuery query(name, 3, kModule);
    for (auto it = query.begin(); it != query.end(); ++it) {
      ++solutions;
      if (!read_arguments) continue;
      const prolog::CTerms& terms = *it;
      for (int i = 0; i < 3; ++i) text_bytes += terms[i].size();
    }
  }
  if (solutions != state.iterations() * kRows) state.SkipWithError("a table lost rows");
  state.SetItemsProcessed(solutions);
  // Bytes of argument text handed to the host.
  if (read_arguments) state.SetBytesProcessed(static_cast<std::int64_t>(text_bytes));
}

BENCHMARK_CAPTURE(BM_WalkSolutions, step_only, "int_row", false);
BENCHMARK_CAPTURE(BM_WalkSolutions, integers, "int_row", true);
BENCHMARK_CAPTURE(BM_WalkSolutions, atoms, "atom_row", true);
BENCHMARK_CAPTURE(BM_WalkSolutions, compounds, "compound_row", true);
BENCHMARK_CAPTURE(BM_WalkSolutions, lists, "list_row", true);

// Making and destroying a query: reading the goal text (or building the
// template from name and arity), opening its frame and argument vector, and
// closing them; with `open_engine_query`, also opening the engine query at
// its first solution.
template <typename... Goal>
void BM_MakeQuery(benchmark::State& state, bool open_engine_query, Goal... goal) {
  load_program();
  for (auto _ : state) {
    prolog::CQuery query(goal..., kModule);
    if (open_engine_query && query.empty()) state.SkipWithError("the table is empty");
    benchmark::DoNotOptimize(&query);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(BM_MakeQuery, from_goal_text, false, "int_row(N, M, K)");
BENCHMARK_CAPTURE(BM_MakeQuery, from_name_and_arity, false, "int_row", 3);
BENCHMARK_CAPTURE(BM_MakeQuery, to_first_solution, true, "int_row", 3);

}  // namespace
