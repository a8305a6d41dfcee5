// Loading a compiled package against loading the engine's own compiled
// form (.qlf) of the same program, and against consulting its source. The
// program has 40,000 clauses: facts with atoms, numbers, strings, lists and
// compound terms, rules, and DCG rules. Each iteration loads the program
// again into the same module, which replaces what the previous load did.

#include <SWI-Prolog.h>

#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include <prolog/interpreter.h>

#include "support/temporary_directory.h"

namespace {

constexpr int kGroup = 40000 / 6;  // clauses of each of the six kinds

std::string generated_program() {
  std::string text;
  for (int kind = 0; kind < 6; ++kind) {
    for (int i = 0; i < kGroup; ++i) {
      const std::string n = std::to_string(i);
      switch (kind) {
        case 0: text += "atom_fact(a" + n + ", 'Quoted " + n + "', []).\n"; break;
        case 1: text += "number_fact(" + n + ", " + n + ".5, -" + n + ").\n"; break;
        case 2: text += "text_fact(\"string " + n + "\", [" + n + ", x, \"s\"], 'caf\\xE9\\').\n"; break;
        case 3: text += "term_fact(point(" + n + ", Y), f(g(h(" + n + ", Y))), {" + n + "}).\n"; break;
        case 4: text += "rule(" + n + ", X) :- term_fact(point(" + n + ", X), _, _), X \\== " + n + ", !.\n"; break;
        default: text += "sentence(" + n + ") --> [word, " + n + "], ( [x] -> [] ; [] ).\n";
      }
    }
  }
  return text;
}

// The program, its package and the engine's .qlf of it, made once.
struct Files {
  prolog_test::TemporaryDirectory directory;
  std::string source, package, qlf;

  Files() {
    source = directory.file("program.p");
    package = source + ".biq";
    qlf = directory.file("program.qlf");
    prolog_test::write_file(source, generated_program());
    prolog::CInterpreter prolog;
    if (!prolog.qcompile("bench_compile", source)) throw std::runtime_error("qcompile failed");
    call("load_files(bench_qlf_compile:'" + source + "', ['$qlf'('" + qlf + "')]), unload_file('" +
         source + "')");
  }

  static void call(const std::string& goal) {
    fid_t frame = PL_open_foreign_frame();
    term_t term = PL_new_term_ref();
    const bool ok = PL_chars_to_term(goal.c_str(), term) && PL_call(term, nullptr);
    PL_discard_foreign_frame(frame);
    if (!ok) throw std::runtime_error("goal failed: " + goal);
  }
};

const Files& files() {
  static const Files made;
  return made;
}

void BM_LoadEngineQlf(benchmark::State& state) {
  const std::string goal = "load_files(bench_load_qlf:'" + files().qlf + "', [if(true)])";
  for (auto _ : state) Files::call(goal);
}
BENCHMARK(BM_LoadEngineQlf)->Unit(benchmark::kMillisecond);

void BM_ConsultPackage(benchmark::State& state) {
  prolog::CInterpreter prolog;
  for (auto _ : state) {
    if (!prolog.consult("bench_load_package", files().package)) state.SkipWithError("consult failed");
  }
}
BENCHMARK(BM_ConsultPackage)->Unit(benchmark::kMillisecond);

void BM_ConsultSource(benchmark::State& state) {
  // The source is tied to the module the .qlf was made in.
  const std::string goal = "load_files(bench_qlf_compile:'" + files().source + "', [if(true)])";
  for (auto _ : state) Files::call(goal);
}
BENCHMARK(BM_ConsultSource)->Unit(benchmark::kMillisecond);

}  // namespace
