// A small host program: starts the Prolog runtime from a saved state,
// works with it on a worker thread, and reads the solutions of a query.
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
  prolog::CPrologEngine engine("");  // every thread that talks to Prolog holds one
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

  // Run a goal once and read its bindings; quote_atom makes data safe to
  // put into a goal text.
  prolog::CGoalQuery grandparent(
      "parent(" + prolog::quote_atom("tom") + ", P), parent(P, Grandchild)", "family");
  if (grandparent.once()) std::cout << "a grandchild of tom: " << grandparent["Grandchild"] << "\n";

  // A CQuery walks every solution of a predicate: only the name and arity
  // of its goal text count, the arguments are fresh variables.
  prolog::CQuery parents("parent(Parent, Child)", "family");
  for (auto it = parents.begin(); it != parents.end(); ++it) {
    std::cout << "parent(" << (*it)[0] << ", " << (*it)[1] << ")\n";
  }

  packages(prolog);

  try {
    prolog.query("family", "no_such_predicate", {});
  } catch (const prolog::exception& error) {
    std::cout << "error: " << error.what() << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string state = argc > 1 ? argv[1] : PROLOG_EMBED_DEFAULT_STATE;
  try {
    prolog::CBasePrologEngine runtime(state);

    std::thread worker(work);
    worker.join();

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
