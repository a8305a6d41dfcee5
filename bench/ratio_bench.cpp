// The library against the raw SWI-Prolog C API doing the same work, side by
// side in one process (compare_with_raw): the ratio is what the library
// costs on top of the engine.

#include <SWI-Prolog.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <prolog/engine.h>
#include <prolog/exception.h>
#include <prolog/interpreter.h>
#include <prolog/query.h>

#include "program_loader.h"
#include "ratio.h"

namespace {

const char kModule[] = "bench_ratio";
// The library side names module and predicates with strings made once, as
// a host that calls often does; the raw side with C texts.
const std::string kModuleText = kModule;
const std::string kItem = "item";
const std::string kFactName = "ratio_fact";
const std::string kThrow = "throw";
constexpr int kItems = 1000;
constexpr int kRows = 1000;

void load_program() {
  std::string program = prolog_bench::item_table(1, kItems);
  for (int n = 1; n <= kRows; ++n) {
    const std::string s = std::to_string(n);
    program += "atom_row(alpha_" + s + ", 'Beta " + s + "', gamma).\n";
    program += "int_row(" + s + ", " + std::to_string(n * 7919) + ", -" + s + ").\n";
    program += "mixed_row(" + s + ", alpha_" + s + ", 'Beta " + s + "').\n";
  }
  program += ":- dynamic(ratio_fact/2).\n";
  prolog_bench::load_once(kModule, program);
}

// The raw side: what a C programmer writes against the engine's API.
namespace raw {

struct Predicate {
  module_t module;
  predicate_t predicate;
};

// The look-up from text that every call repeats.
Predicate lookup(const char* module, const char* name, int arity) {
  const atom_t module_atom = PL_new_atom(module);
  const atom_t name_atom = PL_new_atom(name);
  Predicate found;
  found.module = PL_new_module(module_atom);
  found.predicate = PL_pred(PL_new_functor(name_atom, arity), found.module);
  PL_unregister_atom(module_atom);
  PL_unregister_atom(name_atom);
  return found;
}

int first_solution(const Predicate& predicate, term_t arguments) {
  const qid_t query =
      PL_open_query(predicate.module, PL_Q_CATCH_EXCEPTION, predicate.predicate, arguments);
  const int found = PL_next_solution(query);
  PL_cut_query(query);
  return found;
}

void put_text(term_t term, const std::string& text) {
  PL_put_atom_nchars(term, text.size(), text.data());
}

}  // namespace raw

// query(item, key_500, value_500): a ground fact in a table of 1000.
void BM_Ratio_Query_RawPerCallLookups(benchmark::State& state) {
  load_program();
  prolog::CInterpreter prolog;
  const std::vector<std::string> args{"key_500", "value_500"};
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 64, [&] { all &= prolog.query(kModuleText, kItem, args); },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(2);
        raw::put_text(arguments, args[0]);
        raw::put_text(arguments + 1, args[1]);
        all &= raw::first_solution(raw::lookup(kModule, "item", 2), arguments) == TRUE;
      });
  prolog_bench::expect(state, all, "a query failed");
}
BENCHMARK(BM_Ratio_Query_RawPerCallLookups)->UseManualTime();

void BM_Ratio_Query_RawHandlesOnce(benchmark::State& state) {
  load_program();
  prolog::CInterpreter prolog;
  const std::vector<std::string> args{"key_500", "value_500"};
  const raw::Predicate item = raw::lookup(kModule, "item", 2);
  const atom_t key = PL_new_atom("key_500");
  const atom_t value = PL_new_atom("value_500");
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 64, [&] { all &= prolog.query(kModuleText, kItem, args); },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(2);
        PL_put_atom(arguments, key);
        PL_put_atom(arguments + 1, value);
        all &= raw::first_solution(item, arguments) == TRUE;
      });
  PL_unregister_atom(key);
  PL_unregister_atom(value);
  prolog_bench::expect(state, all, "a query failed");
}
BENCHMARK(BM_Ratio_Query_RawHandlesOnce)->UseManualTime();

// assertz of one fact of two arguments; the raw side reads the same fact
// text and calls assertz/1.
void BM_Ratio_Assertz(benchmark::State& state) {
  load_program();
  prolog::CInterpreter prolog;
  const std::vector<std::string> args{"42", "name_42"};
  const char fact[] = "ratio_fact(42,name_42)";
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 64, [&] { all &= prolog.assertz(kModuleText, kFactName, args); },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t term = PL_new_term_ref();
        all &= PL_chars_to_term(fact, term) &&
               raw::first_solution(raw::lookup(kModule, "assertz", 1), term) == TRUE;
      });
  prolog.retractall(kModule, "ratio_fact", {}, 2);
  prolog_bench::expect(state, all, "an assertz failed");
}
BENCHMARK(BM_Ratio_Assertz)->UseManualTime();

// A walk of 1000 solutions of name/3, every argument read as text; the raw
// side marks the string buffers once a solution.
void walk_reading_arguments(benchmark::State& state, const char* name) {
  load_program();
  std::size_t library_bytes = 0;
  std::size_t raw_bytes = 0;
  const unsigned flags = CVT_ATOMIC | CVT_WRITE | BUF_STACK | REP_ISO_LATIN_1;
  prolog_bench::compare_with_raw(
      state, 1,
      [&] {
        prolog::CQuery query(name, 3, kModule);
        for (auto it = query.begin(); it != query.end(); ++it) {
          const prolog::CTerms& terms = *it;
          for (int i = 0; i < 3; ++i) library_bytes += terms[i].size();
        }
      },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t arguments = PL_new_term_refs(3);
        const raw::Predicate row = raw::lookup(kModule, name, 3);
        const qid_t query = PL_open_query(row.module, PL_Q_CATCH_EXCEPTION, row.predicate, arguments);
        while (PL_next_solution(query)) {
          buf_mark_t mark;
          PL_mark_string_buffers(&mark);
          for (int i = 0; i < 3; ++i) {
            size_t length = 0;
            char* chars = nullptr;
            if (PL_get_nchars(arguments + i, &length, &chars, flags)) {
              raw_bytes += std::string(chars, length).size();
            }
          }
          PL_release_string_buffers_from_mark(mark);
        }
        PL_close_query(query);
      });
  prolog_bench::expect(state, library_bytes == raw_bytes, "the two walks read different texts");
  state.counters["solutions"] = kRows;
}

// Three atoms a solution.
void BM_Ratio_WalkReadingArguments(benchmark::State& state) {
  walk_reading_arguments(state, "atom_row");
}
BENCHMARK(BM_Ratio_WalkReadingArguments)->UseManualTime();

// Three integers a solution, read as their text.
void BM_Ratio_WalkReadingIntegers(benchmark::State& state) {
  walk_reading_arguments(state, "int_row");
}
BENCHMARK(BM_Ratio_WalkReadingIntegers)->UseManualTime();

// One integer and two atoms a solution.
void BM_Ratio_WalkReadingMixed(benchmark::State& state) {
  walk_reading_arguments(state, "mixed_row");
}
BENCHMARK(BM_Ratio_WalkReadingMixed)->UseManualTime();

// A CQuery made from a goal text and destroyed, never stepped; the raw side
// reads the goal, makes the argument vector and looks the predicate up. The
// library side's texts are strings made once, as for the other rows.
void BM_Ratio_MakeQuery(benchmark::State& state) {
  load_program();
  const char goal[] = "int_row(N, M, K)";
  const std::string goal_text = goal;
  bool all = true;
  prolog_bench::compare_with_raw(
      state, 64,
      [&] {
        prolog::CQuery query(goal_text, kModuleText);
        benchmark::DoNotOptimize(&query);
      },
      [&] {
        prolog_bench::RawFrame frame;
        const term_t term = PL_new_term_ref();
        atom_t name;
        size_t arity;
        all &= PL_chars_to_term(goal, term) && PL_get_name_arity(term, &name, &arity);
        const term_t arguments = PL_new_term_refs(static_cast<int>(arity));
        const atom_t module_atom = PL_new_atom(kModule);
        const module_t module = PL_new_module(module_atom);
        PL_unregister_atom(module_atom);
        benchmark::DoNotOptimize(PL_pred(PL_new_functor(name, arity), module));
        benchmark::DoNotOptimize(arguments);
      });
  prolog_bench::expect(state, all, "the goal was not read");
}
BENCHMARK(BM_Ratio_MakeQuery)->UseManualTime();

namespace raw {

// The message of throw(foo), made by message_to_string/2 on the ball itself
// and copied out.
std::string throw_foo_message() {
  prolog_bench::RawFrame frame;
  const term_t argument = PL_new_term_ref();
  const term_t message = PL_new_term_refs(2);
  PL_put_atom_chars(argument, "foo");
  const Predicate thrower = lookup(kModule, "throw", 1);
  const qid_t query =
      PL_open_query(thrower.module, PL_Q_CATCH_EXCEPTION, thrower.predicate, argument);
  const term_t ball = PL_next_solution(query) ? 0 : PL_exception(query);
  const bool caught = ball && PL_put_term(message, ball);
  PL_cut_query(query);
  const Predicate to_string = lookup("$messages", "message_to_string", 2);
  const qid_t text_query =
      PL_open_query(to_string.module, PL_Q_CATCH_EXCEPTION, to_string.predicate, message);
  std::string text;
  if (caught && PL_next_solution(text_query)) {
    size_t length = 0;
    char* chars = nullptr;
    if (PL_get_nchars(message + 1, &length, &chars,
                      CVT_ATOM | CVT_STRING | CVT_INTEGER | CVT_FLOAT | CVT_WRITE | BUF_STACK |
                          REP_ISO_LATIN_1)) {
      text.assign(chars, length);
    }
  }
  PL_cut_query(text_query);
  return text;
}

// One C++ throw at its cheapest: from the function the caller catches it
// from, with nothing to clean up on the way.
[[gnu::noinline]] [[noreturn]] void throw_message(const std::string& text) {
  throw std::runtime_error(text);
}

}  // namespace raw

// A goal raising throw(foo), caught with its message; the raw side runs
// message_to_string/2 on the ball itself, copies the text out and throws it
// once as a C++ exception.
void BM_Ratio_ThrowWithMessage(benchmark::State& state) {
  load_program();
  prolog::CInterpreter prolog;
  const std::vector<std::string> args{"foo"};
  std::string library_message;
  std::string raw_message;
  prolog_bench::compare_with_raw(
      state, 16,
      [&] {
        try {
          prolog.query(kModuleText, kThrow, args);
        } catch (const prolog::exception& error) {
          library_message = error.what();
        }
      },
      [&] {
        try {
          raw::throw_message(raw::throw_foo_message());
        } catch (const std::runtime_error& error) {
          raw_message = error.what();
        }
      });
  prolog_bench::expect(state, !library_message.empty() && library_message == raw_message,
         "the two messages differ");
}
BENCHMARK(BM_Ratio_ThrowWithMessage)->UseManualTime();

// A thread attaching an engine, making one query and detaching again: the
// library's CPrologEngine and CInterpreter against PL_thread_attach_engine,
// the call with look-ups by text, and PL_thread_destroy_engine. The thread
// that started the runtime keeps its engine, so the work runs on a thread
// of its own.
void BM_Ratio_AttachQueryDetach(benchmark::State& state) {
  load_program();
  const std::vector<std::string> args{"key_500", "value_500"};
  bool all = true;
  std::thread worker([&] {
    prolog_bench::compare_with_raw(
        state, 16,
        [&] {
          prolog::CPrologEngine engine("");
          prolog::CInterpreter prolog;
          all &= prolog.query(kModuleText, kItem, args);
        },
        [&] {
          if (PL_thread_attach_engine(nullptr) < 0) {
            all = false;
            return;
          }
          {
            prolog_bench::RawFrame frame;
            const term_t arguments = PL_new_term_refs(2);
            raw::put_text(arguments, args[0]);
            raw::put_text(arguments + 1, args[1]);
            all &= raw::first_solution(raw::lookup(kModule, "item", 2), arguments) == TRUE;
          }
          PL_thread_destroy_engine();
        });
  });
  worker.join();
  prolog_bench::expect(state, all, "a query failed");
}
BENCHMARK(BM_Ratio_AttachQueryDetach)->UseManualTime();

}  // namespace
