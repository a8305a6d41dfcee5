// A host that routes the engine's messages into its own log, in a process
// of its own so that its standard error shows what escaped the handler.
// message_handler_test.cpp runs it.
//
//   message_scenarios STATE DIRECTORY
//
// Standard output gets one line per message the handler received,
// "<kind> <thread> <text>" with the text's line breaks as "|", and a
// "phase ..." line before each phase; standard error gets what the engine
// or the library printed without a handler.

#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include <prolog/prolog.h>

namespace {

std::mutex g_output_lock;
std::thread::id g_main_thread;

const char* kind_name(prolog::message_kind kind) {
  switch (kind) {
    case prolog::message_kind::error:
      return "error";
    case prolog::message_kind::warning:
      return "warning";
    case prolog::message_kind::informational:
      return "informational";
  }
  return "?";
}

void log_message(prolog::message_kind kind, const std::string& text) {
  std::string line = text;
  for (char& c : line) {
    if (c == '\n') c = '|';
  }
  std::lock_guard<std::mutex> lock(g_output_lock);
  std::cout << kind_name(kind) << " "
            << (std::this_thread::get_id() == g_main_thread ? "main" : "other") << " " << line
            << std::endl;
}

void phase(const std::string& name) {
  std::lock_guard<std::mutex> lock(g_output_lock);
  std::cout << "phase " << name << std::endl;
  std::cerr << "phase " << name << std::endl;
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  g_main_thread = std::this_thread::get_id();
  const std::string directory = argv[2];
  prolog::CBasePrologEngine runtime(argv[1]);
  prolog::CInterpreter prolog;
  const std::string program = directory + "/program.iq";
  write_file(program,
             "p(X) :- true.\n"                                   // a singleton warning
             "hello :- print_message(warning, format(\"hello from ~w\", [program])).\n"
             "quiet :- print_message(silent, format(\"silent\", [])),\n"
             "         print_message(informational, format(\"informational\", [])).\n"
             "verbose :- set_prolog_flag(verbose, normal),\n"
             "           print_message(informational, format(\"informational\", [])),\n"
             "           set_prolog_flag(verbose, silent),\n"
             "           print_message(debug(topic), format(\"debugging\", [])).\n"
             ":- hello.\n"
             ":- no_such_directive.\n"
             "in_thread :- thread_create(hello, Id), thread_join(Id, _).\n");

  prolog::set_message_handler(log_message);
  phase("handler");
  prolog.consult("m", program);
  prolog.query("m", "quiet", {});
  prolog.query("m", "verbose", {});
  prolog.query("m", "in_thread", {});
  std::thread([&] {
    prolog::CPrologEngine engine;
    prolog::CInterpreter on_thread;
    on_thread.query("m", "hello", {});
  }).join();
  prolog.consult("m", directory + "/missing");

  phase("throwing");
  prolog::set_message_handler([](prolog::message_kind, const std::string&) {
    throw std::runtime_error("the log is full");
  });
  prolog.query("m", "hello", {});

  phase("default");
  prolog::set_message_handler({});
  prolog.query("m", "hello", {});
  prolog.consult("m", directory + "/missing");
  phase("end");
  return 0;
}
