// The host process of the engine's test-suite corpus: loads one test file
// into module t, directly or through its package, runs every plunit unit
// that is then defined and writes each test's outcome to a results file.
// scripts/run-fidelity-corpus.sh runs it and compares the results.
//
//   corpus_host STATE DIRECTORY RUNNER RESULTS STEPS SOURCE
//
// DIRECTORY is the host's working directory; STATE, RUNNER (the Prolog
// file that runs the units, units.pl), RESULTS and SOURCE (a test file
// named S.p) are absolute file names. STEPS says what
// the process does, in order, with "+" between the steps:
//
//   source    the engine's own consult/1 of SOURCE into t
//   compile   CInterpreter::qcompile of SOURCE (its package S.p.biq)
//   package   CInterpreter::consult of that package into t
//
// The units run after the last step, unless it was compile. RESULTS then
// holds one line for each step ("step source: true", "step compile: false",
// "step package: exception ..."), and one line for each test, sorted. The
// test files' own output goes to the process's standard output and error.

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <prolog/prolog.h>

namespace {

std::vector<std::string> split_steps(const std::string& text) {
  std::vector<std::string> steps;
  std::stringstream stream(text);
  for (std::string step; std::getline(stream, step, '+');) steps.push_back(step);
  return steps;
}

std::string package_of(const std::string& source) { return source + ".biq"; }

// One step; its outcome as the results file states it.
std::string run_step(prolog::CInterpreter& prolog, const std::string& step, const std::string& source) {
  try {
    bool done = false;
    if (step == "source") {
      done = prolog.query("t", "consult", {source});
    } else if (step == "compile") {
      done = prolog.qcompile("t", source);
    } else if (step == "package") {
      done = prolog.consult("t", package_of(source));
    } else {
      return "unknown step";
    }
    return done ? "true" : "false";
  } catch (const prolog::exception& error) {
    return std::string("exception ") + error.what();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::cerr << "usage: see the header of corpus_host.cpp\n";
    return 2;
  }
  const std::string state = argv[1], directory = argv[2], runner = argv[3], results = argv[4];
  const std::vector<std::string> steps = split_steps(argv[5]);
  const std::string source = argv[6];
  // Before the runtime starts: the engine keeps the working directory it
  // started in.
  if (::chdir(directory.c_str()) != 0) {
    std::cerr << "cannot work in " << directory << "\n";
    return 2;
  }
  try {
    prolog::CBasePrologEngine runtime(state);
    prolog::CInterpreter prolog;
    std::string outcomes;
    for (const std::string& step : steps) outcomes += "step " + step + ": " + run_step(prolog, step, source) + "\n";
    {
      std::ofstream out(results, std::ios::binary | std::ios::trunc);
      out << outcomes;
    }
    if (!steps.empty() && steps.back() != "compile") {
      // The runner appends the tests' outcomes to the results file.
      if (!prolog.query("corpus_units", "consult", {runner}) ||
          !prolog.query("corpus_units", "run_units", {results})) {
        std::ofstream(results, std::ios::binary | std::ios::app) << "units: not run\n";
      }
    }
  } catch (const prolog::exception& error) {
    std::ofstream(results, std::ios::binary | std::ios::app) << "exception " << error.what() << "\n";
  } catch (const PlError& error) {
    std::cerr << "PlError: " << error.message << "\n";
    return 3;
  }
  return 0;
}
