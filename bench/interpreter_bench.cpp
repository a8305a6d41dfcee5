// CInterpreter operations against the running engine: testing a fact,
// adding and removing facts, and goals that raise.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <prolog/exception.h>
#include <prolog/interpreter.h>

#include "program_loader.h"

namespace {

const char kModule[] = "bench_interpreter";
constexpr int kItems = 1000;

// A table of kItems facts item(key_N, value_N), so that the engine's
// first-argument index has something to pick from, and the goals that
// raise below.
void load_program() {
  std::string program = prolog_bench::item_table(1, kItems);
  program +=
      "raise_type_error(_) :- atom_length(f(x), _).\n"
      "raise_deep(N) :- atom_number(N, D), nest(D).\n"
      "nest(0) :- !, throw(error(domain_error(positive_integer, 0), context(nest/1, _))).\n"
      "nest(D) :- D1 is D - 1, nest(D1), true.\n";
  prolog_bench::load_once(kModule, program);
}

std::string atom_list(int count) {
  std::string list = "[";
  for (int i = 1; i <= count; ++i) {
    if (i > 1) list += ",";
    list += "key_" + std::to_string(i);
  }
  return list + "]";
}

// One query of `predicate`(args...) per iteration; the result must be
// `expected`, or the benchmark stops with an error.
void BM_Query(benchmark::State& state, const char* predicate, const std::vector<std::string>& args,
              bool expected) {
  load_program();
  prolog::CInterpreter prolog;
  for (auto _ : state) {
    if (prolog.query(kModule, predicate, args) != expected) {
      state.SkipWithError("the query gave the other answer");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}

const std::vector<std::string> kPresentItem{"key_500", "value_500"};
const std::vector<std::string> kWrongValue{"key_500", "value_501"};
const std::vector<std::string> kUnknownKey{"key_none", "value_500"};
// The list argument is turned into a list of 64 atoms on every call.
const std::vector<std::string> kListMember{"key_64", atom_list(64)};

BENCHMARK_CAPTURE(BM_Query, fact_succeeds, "item", kPresentItem, true);
BENCHMARK_CAPTURE(BM_Query, fact_fails_on_value, "item", kWrongValue, false);
BENCHMARK_CAPTURE(BM_Query, fact_fails_on_key, "item", kUnknownKey, false);
BENCHMARK_CAPTURE(BM_Query, list_of_64_atoms, "memberchk", kListMember, true);

// assertz of state.range(0) facts of three arguments (an integer, an atom
// and a compound with variables), then one retractall that removes them
// all. Items are facts.
void BM_AssertzRetractallRound(benchmark::State& state) {
  prolog::CInterpreter prolog;
  const int facts = static_cast<int>(state.range(0));
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < facts; ++i) {
    rows.push_back({std::to_string(i), "name_" + std::to_string(i), "point(X, Y, X)"});
  }
  for (auto _ : state) {
    for (const auto& row : rows) {
      if (!prolog.assertz(kModule, "scratch_row", row)) state.SkipWithError("assertz failed");
    }
    if (!prolog.retractall(kModule, "scratch_row", {}, 3)) state.SkipWithError("retractall failed");
  }
  state.SetItemsProcessed(state.iterations() * facts);
}
BENCHMARK(BM_AssertzRetractallRound)->Arg(1)->Arg(100);

// A goal that raises: the cost of the throw and of making the message text
// through Prolog's message system. The counter is the message's length.
void BM_RaisingGoal(benchmark::State& state, const char* predicate,
                    const std::vector<std::string>& args) {
  load_program();
  prolog::CInterpreter prolog;
  std::size_t message_bytes = 0;
  for (auto _ : state) {
    try {
      prolog.query(kModule, predicate, args);
      state.SkipWithError("the goal did not raise");
      break;
    } catch (const prolog::exception& error) {
      message_bytes = std::string(error.what()).size();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["message_bytes"] = static_cast<double>(message_bytes);
}

const std::vector<std::string> kPlainBall{"bench_failure"};
const std::vector<std::string> kAnyArgument{"x"};
const std::vector<std::string> kDepth100{"100"};

BENCHMARK_CAPTURE(BM_RaisingGoal, thrown_atom, "throw", kPlainBall);
BENCHMARK_CAPTURE(BM_RaisingGoal, iso_type_error, "raise_type_error", kAnyArgument);
BENCHMARK_CAPTURE(BM_RaisingGoal, unknown_procedure, "no_such_predicate", kAnyArgument);
// The error is raised 100 frames down, with a backtrace to unwind.
BENCHMARK_CAPTURE(BM_RaisingGoal, domain_error_100_deep, "raise_deep", kDepth100);

// An argument text that cannot be read: the syntax error's message.
void BM_SyntaxErrorInFact(benchmark::State& state) {
  prolog::CInterpreter prolog;
  const std::vector<std::string> broken{"f(a, "};
  for (auto _ : state) {
    try {
      prolog.assertz(kModule, "never_added", broken);
      state.SkipWithError("the broken text was read");
      break;
    } catch (const prolog::exception& error) {
      benchmark::DoNotOptimize(error.what());
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyntaxErrorInFact);

}  // namespace
