// A host process that compiles and loads programs, for the tests that need a
// fresh runtime for each step or several hosts at once. package tests run
// it as a child process.
//
//   package_scenarios compile STATE DIRECTORY MODULE SOURCE
//   package_scenarios run STATE DIRECTORY MODULE FILE GOAL
//   package_scenarios compile-run STATE DIRECTORY MODULE SOURCE GOAL
//   package_scenarios repeat STATE MODULE PACKAGE ROUNDS GOAL
//
// Host texts are UTF-8 when PACKAGE_SCENARIOS_UTF8 is set, else Latin-1.
// With PACKAGE_SCENARIOS_HANDLER set, a message handler prints each
// message on standard output as "handler KIND: TEXT"; with
// PACKAGE_SCENARIOS_FILE_LIMIT set, no file can grow beyond that many
// bytes (RLIMIT_FSIZE, as a full disk would stop it).
// Each works with DIRECTORY as its working directory. compile runs
// qcompile; run loads FILE into MODULE (a name ending in ".p" with the
// engine's own consult/1, any other through CInterpreter::consult; several
// files with "|" between them, in turn) and
// prints the list of every R that GOAL gives; compile-run compiles SOURCE
// for MODULE, loads its package there in the same process and prints as
// run does; repeat loads PACKAGE ROUNDS
// times and checks GOAL after each load. A prolog::exception is printed as
// "exception: " and its text, on standard output, with exit status 0.

#include <SWI-Prolog.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <prolog/prolog.h>

namespace {

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool utf8_host() { return std::getenv("PACKAGE_SCENARIOS_UTF8") != nullptr; }
int representation() { return utf8_host() ? REP_UTF8 : REP_ISO_LATIN_1; }

// The list of all solutions for R of `goal` in `module`, as write/1 writes
// it; the goal runs through the engine's own interface, so that it can be
// any goal text.
std::string solutions(const std::string& module, const std::string& goal) {
  const std::string text = "catch(findall(R, (" + goal + "), Rs), E, Rs = E)";
  fid_t frame = PL_open_foreign_frame();
  term_t query = PL_new_term_ref();
  term_t found = PL_new_term_ref();
  char* chars = nullptr;
  std::string result = "no solution";
  if (PL_chars_to_term(text.c_str(), query) &&
      PL_call(query, PL_new_module(PL_new_atom_mbchars(representation(), module.size(), module.data()))) &&
      PL_get_arg(1, query, found) &&
      PL_get_arg(3, found, found) &&
      PL_get_chars(found, &chars, CVT_WRITE | BUF_STACK | representation())) {
    result = chars;
  }
  PL_discard_foreign_frame(frame);
  return result;
}

bool load(prolog::CInterpreter& prolog, const std::string& module, const std::string& file) {
  if (ends_with(file, ".p")) return prolog.query(module, "consult", {file});
  return prolog.consult(module, file);
}

int compile(const std::string& module, const std::string& source) {
  prolog::CInterpreter prolog;
  std::cout << (prolog.qcompile(module, source) ? "compiled" : "false") << "\n";
  return 0;
}

// Loads each file of `files` ("|" between them) in turn.
int run(const std::string& module, const std::string& files, const std::string& goal) {
  prolog::CInterpreter prolog;
  std::size_t start = 0;
  for (std::size_t end; start <= files.size(); start = end + 1) {
    end = files.find('|', start);
    if (end == std::string::npos) end = files.size();
    if (!load(prolog, module, files.substr(start, end - start))) {
      std::cout << "false\n";
      return 0;
    }
  }
  std::cout << solutions(module, goal) << "\n";
  return 0;
}

int compile_run(const std::string& module, const std::string& source, const std::string& goal) {
  prolog::CInterpreter prolog;
  if (!prolog.qcompile(module, source)) {
    std::cout << "false\n";
    return 0;
  }
  return run(module, source + ".biq", goal);
}

int repeat(const std::string& module, const std::string& package, int rounds, const std::string& goal) {
  prolog::CInterpreter prolog;
  for (int round = 0; round < rounds; ++round) {
    if (!prolog.consult(module, package)) {
      std::cout << "round " << round << ": false\n";
      return 1;
    }
    if (solutions(module, goal) == "[]") {
      std::cout << "round " << round << ": nothing loaded\n";
      return 1;
    }
  }
  std::cout << "loaded " << rounds << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 5) {
    std::cerr << "usage: see the header of package_scenarios.cpp\n";
    return 2;
  }
  const std::string& scenario = args[0];
  // The engine takes the working directory once, when it starts.
  if (scenario != "repeat" && ::chdir(args[2].c_str()) != 0) return 2;
  if (std::getenv("PACKAGE_SCENARIOS_HANDLER")) {
    prolog::set_message_handler([](prolog::message_kind kind, const std::string& text) {
      const char* name = kind == prolog::message_kind::error     ? "error"
                         : kind == prolog::message_kind::warning ? "warning"
                                                                 : "informational";
      std::cout << "handler " << name << ": " << text << "\n";
    });
  }
  if (const char* limit = std::getenv("PACKAGE_SCENARIOS_FILE_LIMIT")) {
    const rlim_t bytes = std::strtoull(limit, nullptr, 10);
    const struct rlimit file_size = {bytes, bytes};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &file_size) != 0) return 2;
  }
  try {
    prolog::CBasePrologEngine runtime(args[1],
                                      utf8_host() ? prolog::text_encoding::utf8 : prolog::text_encoding::latin1);
    if (scenario == "repeat" && args.size() == 6) return repeat(args[2], args[3], std::stoi(args[4]), args[5]);
    if (scenario == "compile" && args.size() == 5) return compile(args[3], args[4]);
    if (scenario == "run" && args.size() == 6) return run(args[3], args[4], args[5]);
    if (scenario == "compile-run" && args.size() == 6) return compile_run(args[3], args[4], args[5]);
  } catch (const prolog::exception& error) {
    std::cout << "exception: " << error.what() << "\n";
    return 0;
  } catch (const PlError& error) {
    std::cout << "PlError: " << error.message << "\n";
    return 3;
  }
  std::cerr << "unknown scenario\n";
  return 2;
}
