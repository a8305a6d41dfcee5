// Goal queries that keep their arguments, typed reads of solution terms and
// calls under a time limit, against the raw SWI-Prolog C API doing the same
// work, side by side (compare_with_raw).

#include <SWI-Prolog.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include <prolog/goal_query.h>
#include <prolog/interpreter.h>
#include <prolog/query.h>
#include <prolog/value.h>

#include "program_loader.h"
#include "ratio.h"

namespace {

const char kModule[] = "bench_capabilities";
const std::string kModuleText = kModule;
const std::string kItem = "item";
constexpr int kItems = 1000;
constexpr int kRows = 1000;

void load_program() {
  std::string program = prolog_bench::item_table(1, kItems);
  for (int n = 1; n <= kRows; ++n) {
    const std::string s = std::to_string(n);
    program += "int_row(" + s + ", " + std::to_string(n * 7919) + ", -" + s + ").\n";
    program += "mixed_row(point(" + s + ", 2.5), 'Name " + s + "', \"text\").\n";
  }
  prolog_bench::load_once(kModule, program);
}

namespace raw {

// Reads `goal`, opens a query over its own predicate with its own arguments
// (what a C programmer writes for a goal with inputs), in kModule.
qid_t open_goal(const char* goal, term_t& arguments) {
  const term_t term = PL_new_term_ref();
  atom_t name;
  size_t arity;
  if (!PL_chars_to_term(goal, term) || !PL_get_name_arity(term, &name, &arity)) return 0;
  arguments = PL_new_term_refs(static_cast<int>(arity));
  for (size_t k = 1; k <= arity; ++k) {
    if (!PL_get_arg(k, term, arguments + static_cast<term_t>(k - 1))) return 0;
  }
  const atom_t module_atom = PL_new_atom(kModule);
  const module_t module = PL_new_module(module_atom);
  PL_unregister_atom(module_atom);
  return PL_open_query(module, PL_Q_CATCH_EXCEPTION, PL_pred(PL_new_functor(name, arity), module),
                       arguments);
}

std::string text(term_t term, unsigned flags) {
  size_t length = 0;
  char* chars = nullptr;
  buf_mark_t mark;
  PL_mark_string_buffers(&mark);
  std::string copied;
  if (PL_get_nchars(term, &length, &chars, flags | BUF_STACK | REP_ISO_LATIN_1)) {
    copied.assign(chars, length);
  }
  PL_release_string_buffers_from_mark(mark);
  return copied;
}

}  // namespace raw

// "Run once and read the bindings": the value of key_500, read by name.
void BM_Ratio_GoalQueryOnce(benchmark::State& state) {
  load_program();
  std::string library_value, raw_value;
  prolog_bench::compare_with_raw(
      state, 64,
      [&] {
        prolog::CGoalQuery query("item(key_500, Value)", kModule);
        if (query.once()) library_value = query["Value"];
      },
      [&] {
        prolog_bench::RawFrame frame;
        term_t arguments = 0;
        const qid_t query = raw::open_goal("item(key_500, Value)", arguments);
        if (query && PL_next_solution(query)) raw_value = raw::text(arguments + 1, CVT_ATOMIC);
        if (query) PL_cut_query(query);
      });
  prolog_bench::expect(state, library_value == "value_500" && raw_value == library_value,
         "the two reads differ");
}
BENCHMARK(BM_Ratio_GoalQueryOnce)->UseManualTime();

// A service's request: one goal query, read once, bound to the request's
// key and run with once(), its output read by name; the raw side keeps its
// module and predicate handles and puts the key's atom from its text.
void BM_Ratio_GoalQueryBoundRerun(benchmark::State& state) {
  load_program();
  std::vector<std::string> keys;
  for (int n = 1; n <= kItems; ++n) keys.push_back("key_" + std::to_string(n));
  prolog::CGoalQuery query("item(Key, Value)", kModule);
  const int value = query.variable("Value");
  const atom_t module_atom = PL_new_atom(kModule);
  const module_t module = PL_new_module(module_atom);
  PL_unregister_atom(module_atom);
  const predicate_t item = PL_pred(PL_new_functor(PL_new_atom("item"), 2), module);
  std::size_t library_next = 0, raw_next = 0, library_length = 0, raw_length = 0;
  prolog_bench::compare_with_raw(
      state, 64,
      [&] {
        const std::string& key = keys[library_next++ % keys.size()];
        if (query.bind("Key", prolog::value::atom(key)).once()) {
          library_length += query.variables()[value].size();
        }
      },
      [&] {
        const std::string& key = keys[raw_next++ % keys.size()];
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(2);
        PL_put_atom_nchars(arguments, key.size(), key.data());
        const qid_t raw_query = PL_open_query(module, PL_Q_CATCH_EXCEPTION, item, arguments);
        if (PL_next_solution(raw_query)) raw_length += raw::text(arguments + 1, CVT_ATOMIC).size();
        PL_cut_query(raw_query);
      });
  prolog_bench::expect(state, library_length > 0 && library_length == raw_length,
                       "the two sides read different values");
}
BENCHMARK(BM_Ratio_GoalQueryBoundRerun)->UseManualTime();

// Making a goal query (reading its text, with the names of its variables,
// and opening nothing yet) against the engine's own reading of the same
// text with variable names, term_string/3.
void BM_Ratio_GoalQueryConstruction(benchmark::State& state) {
  load_program();
  const std::string goal = "item(key_500, Value)";
  const predicate_t term_string = PL_predicate("term_string", 3, "system");
  std::size_t library_names = 0, raw_names = 0;
  prolog_bench::compare_with_raw(
      state, 64,
      [&] {
        prolog::CGoalQuery query(goal, kModule);
        library_names += query.variable_names().size();
      },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(3);
        const term_t names = PL_new_term_ref();
        if (PL_put_chars(arguments + 1, PL_STRING | REP_ISO_LATIN_1, goal.size(), goal.data()) &&
            PL_unify_term(arguments + 2, PL_LIST, 1, PL_FUNCTOR_CHARS, "variable_names", 1,
                          PL_TERM, names) &&
            PL_call_predicate(nullptr, PL_Q_CATCH_EXCEPTION, term_string, arguments)) {
          std::size_t length = 0;
          if (PL_skip_list(names, 0, &length) == PL_LIST) raw_names += length;
        }
      });
  prolog_bench::expect(state, library_names > 0 && library_names == raw_names,
                       "the two sides read different names");
}
BENCHMARK(BM_Ratio_GoalQueryConstruction)->UseManualTime();

// A walk of 1000 solutions of int_row/3 with the first argument an output
// read by name and as a long long.
void BM_Ratio_GoalQueryWalk(benchmark::State& state) {
  load_program();
  long long library_sum = 0, raw_sum = 0;
  prolog_bench::compare_with_raw(
      state, 1,
      [&] {
        prolog::CGoalQuery query("int_row(N, M, _)", kModule);
        const int n = query.variable("N");
        const int m = query.variable("M");
        for (auto it = query.begin(); it != query.end(); ++it) {
          library_sum += query.variables().integer(n) + query.variables().integer(m);
        }
      },
      [&] {
        prolog_bench::RawFrame frame;
        term_t arguments = 0;
        const qid_t query = raw::open_goal("int_row(N, M, _)", arguments);
        while (query && PL_next_solution(query)) {
          int64_t a = 0, b = 0;
          if (PL_get_int64(arguments, &a) && PL_get_int64(arguments + 1, &b)) raw_sum += a + b;
        }
        if (query) PL_close_query(query);
      });
  prolog_bench::expect(state, library_sum == raw_sum, "the two walks read different numbers");
  state.counters["solutions"] = kRows;
}
BENCHMARK(BM_Ratio_GoalQueryWalk)->UseManualTime();

// Typed reads of each solution of a 1000-solution walk: kind and integer of
// int_row/3's arguments, or kind and quoted text of mixed_row/3's.
void BM_Ratio_TypedReads(benchmark::State& state) {
  load_program();
  const bool quoted = state.range(0) == 1;
  const char* name = quoted ? "mixed_row" : "int_row";
  std::size_t library_count = 0, raw_count = 0;
  prolog_bench::compare_with_raw(
      state, 1,
      [&] {
        prolog::CQuery query(name, 3, kModule);
        for (auto it = query.begin(); it != query.end(); ++it) {
          const prolog::CTerms& terms = *it;
          for (int i = 0; i < 3; ++i) {
            library_count += static_cast<std::size_t>(terms.kind(i));
            library_count += quoted ? terms.quoted(i).size()
                                    : static_cast<std::size_t>(terms.integer(i) & 0xFF);
          }
        }
      },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(3);
        const atom_t module_atom = PL_new_atom(kModule);
        const module_t module = PL_new_module(module_atom);
        PL_unregister_atom(module_atom);
        const qid_t query = PL_open_query(
            module, PL_Q_CATCH_EXCEPTION, PL_pred(PL_new_functor(PL_new_atom(name), 3), module),
            arguments);
        while (PL_next_solution(query)) {
          for (int i = 0; i < 3; ++i) {
            const int type = PL_term_type(arguments + i);
            raw_count += type == PL_INTEGER ? 1u : type == PL_FLOAT ? 2u : type == PL_STRING ? 3u
                       : type == PL_TERM ? 5u : 0u;
            if (quoted) {
              raw_count += raw::text(arguments + i, CVT_WRITEQ).size();
            } else {
              int64_t value = 0;
              if (PL_get_int64(arguments + i, &value)) {
                raw_count += static_cast<std::size_t>(value & 0xFF);
              }
            }
          }
        }
        PL_close_query(query);
      });
  prolog_bench::expect(state, library_count == raw_count, "the two walks read differently");
  state.counters["solutions"] = kRows;
}
BENCHMARK(BM_Ratio_TypedReads)->Arg(0)->Arg(1)->ArgNames({"quoted"})->UseManualTime();

// query(item, key_500, value_500) with a time limit set (the call is timed
// and can be stopped) against the same raw call without one; the library
// without a limit is in ratio_bench.cpp.
void BM_Ratio_QueryUnderTimeLimit(benchmark::State& state) {
  load_program();
  prolog::CInterpreter prolog;
  prolog.set_time_limit(std::chrono::milliseconds(state.range(0)));
  const std::vector<std::string> args{"key_500", "value_500"};
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 64, [&] { all &= prolog.query(kModuleText, kItem, args); },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(2);
        PL_put_atom_chars(arguments, "key_500");
        PL_put_atom_chars(arguments + 1, "value_500");
        const atom_t module_atom = PL_new_atom(kModule);
        const module_t module = PL_new_module(module_atom);
        PL_unregister_atom(module_atom);
        const qid_t query = PL_open_query(
            module, PL_Q_CATCH_EXCEPTION, PL_pred(PL_new_functor(PL_new_atom("item"), 2), module),
            arguments);
        all &= PL_next_solution(query) == TRUE;
        PL_cut_query(query);
      });
  prolog_bench::expect(state, all, "a query failed");
}
BENCHMARK(BM_Ratio_QueryUnderTimeLimit)->Arg(0)->Arg(1000)->ArgNames({"limit_ms"})->UseManualTime();

}  // namespace
