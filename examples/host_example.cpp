// A small host program: starts the Prolog runtime from a saved state,
// routes the engine's messages into its own log, works with it on a worker
// thread, binds host data to a goal query run again and again, and reads
// the solutions of a query.
//
//   host_example [STATE]
//
// STATE defaults to the default state that the build made.

#include <prolog/prolog.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifndef PROLOG_EMBED_DEFAULT_STATE
#define PROLOG_EMBED_DEFAULT_STATE "default.state"
#endif

namespace {

// Compiles a small program into a package and loads the package into two
// modules of its own.
void packages(prolog::CInterpreter& prolog) {
  char folder[] = "/tmp/prolog-embed-example-XXXXXX";
  if (!mkdtemp(folder)) return;
  const std::string source = std::string(folder) + "/colours.p";
  std::ofstream(source) << "colour(red).\ncolour(green).\nwarm(C) :- colour(C), C == red.\n";

  std::cout << "qcompile colours: " << prolog.qcompile("paint", source) << "\n";
  for (const char* module : {"house", "garden"}) {
    std::cout << "consult colours.p.biq into " << module << ": "
              << prolog.consult(module, source + ".biq") << ", warm(red): "
              << prolog.query(module, "warm", {"red"}) << "\n";
  }
  for (const char* file : {"/colours.p", "/colours.p.iq", "/colours.p.biq"}) {
    std::remove((std::string(folder) + file).c_str());
  }
  rmdir(folder);
}

void work() {
  prolog::CPrologEngine engine;  // every thread that talks to Prolog holds one
  prolog::CInterpreter prolog;

  prolog.assertz("family", "parent", {"tom", "bob"});
  prolog.assertz("family", "parent", {"bob", "ann"});
  prolog.assertz("family", "parent", {"bob", "pat"});
  std::cout << "parent(tom, bob): " << std::boolalpha
            << prolog.query("family", "parent", {"tom", "bob"}) << "\n";

  // A goal query keeps its goal's arguments: bob is an input, Child an
  // output, read by its name.
  prolog::CGoalQuery children("parent(bob, Child)", "family");
  for (auto it = children.begin(); it != children.end(); ++it) {
    std::cout << "child of bob: " << children["Child"] << "\n";
  }

  // Host data goes in by binding a variable, never into the goal text:
  // the goal is read once and runs again with each new value.
  prolog::CGoalQuery grandparent("parent(Person, P), parent(P, Grandchild)", "family");
  for (const char* person : {"tom", "O'Brien"}) {
    if (grandparent.bind("Person", prolog::value::atom(person)).once()) {
      std::cout << "a grandchild of " << person << ": " << grandparent["Grandchild"] << "\n";
    } else {
      std::cout << "no grandchild of " << person << "\n";
    }
  }

  // A CQuery walks every solution of a predicate: only the name and arity
  // of its goal text count, the arguments are fresh variables.
  prolog::CQuery parents("parent(Parent, Child)", "family");
  for (auto it = parents.begin(); it != parents.end(); ++it) {
    std::cout << "parent(" << (*it)[0] << ", " << (*it)[1] << ")\n";
  }

  packages(prolog);

  // Errors by kind, with the engine's message and the error term.
  try {
    prolog.query("family", "no_such_predicate", {});
  } catch (const prolog::exception& error) {
    std::cout << "error: " << error.what() << "\n";
    if (error.kind() == prolog::error_kind::existence) {
      std::cout << "it is an existence error: " << error.term().substr(0, 50) << "...\n";
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state = argc > 1 ? argv[1] : PROLOG_EMBED_DEFAULT_STATE;
  try {
    // The engine's messages (load warnings, a program's print_message/2,
    // the reasons for a false result) go to the host's log, here standard
    // output, instead of standard error.
    prolog::set_message_handler([](prolog::message_kind kind, const std::string& text) {
      std::cout << (kind == prolog::message_kind::error ? "log error: " : "log: ") << text << "\n";
    });
    prolog::CBasePrologEngine runtime(state);

    std::thread worker(work);
    worker.join();

    // A false result says why, as an error message (the thread that started
    // the runtime has its engine already).
    prolog::CInterpreter prolog;
    const bool loaded = prolog.consult("family", "/nonexistent/rules");
    std::cout << "consult of a missing package: " << std::boolalpha << loaded << "\n";

    std::vector<std::string> elements;
    prolog::list2terms("[ann, pat ,bob]", &elements);
    std::cout << "split: " << elements.size() << " elements, joined again: "
              << prolog::terms2list(elements) << "\n";
  } catch (const PlError& error) {
    std::cerr << "cannot start Prolog from " << state << ": " << error.message << "\n";
    return 1;
  }
  return 0;
}
