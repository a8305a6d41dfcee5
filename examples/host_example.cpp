// A small host program: starts the Prolog runtime from a saved state,
// works with it on a worker thread, and reads the solutions of a query.
//
//   host_example [STATE]
//
// STATE defaults to the default state that the build made.

#include <prolog/prolog.h>

#include <iostream>
#include <string>
#include <thread>
#include <vector>

#ifndef PROLOG_EMBED_DEFAULT_STATE
#define PROLOG_EMBED_DEFAULT_STATE "default.state"
#endif

namespace {

void work() {
  prolog::CPrologEngine engine("");  // every thread that talks to Prolog holds one
  prolog::CInterpreter prolog;

  prolog.assertz("family", "parent", {"tom", "bob"});
  prolog.assertz("family", "parent", {"bob", "ann"});
  prolog.assertz("family", "parent", {"bob", "pat"});
  std::cout << "parent(tom, bob): " << std::boolalpha
            << prolog.query("family", "parent", {"tom", "bob"}) << "\n";

  prolog::CQuery children("parent(bob, Child)", "family");
  for (auto it = children.begin(); it != children.end(); ++it) {
    std::cout << "parent(" << (*it)[0] << ", " << (*it)[1] << ")\n";
  }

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
