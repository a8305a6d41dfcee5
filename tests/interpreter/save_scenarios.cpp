// Saving the Prolog state and starting a new process from it; run as child
// processes by save_test.cpp.
//
//   save_scenarios save STATE OUTPUT   asserts saved(yes) in module keep and
//                                      saves the state to OUTPUT
//   save_scenarios check STATE         starts from STATE and looks for it

#include <iostream>
#include <string>

#include <prolog/prolog.h>

int main(int argc, char** argv) {
  const std::string scenario = argc > 2 ? argv[1] : "";
  try {
    prolog::CBasePrologEngine runtime(argv[2]);
    prolog::CInterpreter prolog;
    if (scenario == "save" && argc == 4) {
      if (!prolog.assertz("keep", "saved", {"yes"})) return 1;
      const bool saved = prolog.qsave("keep", argv[3]);
      std::cout << "saved " << saved << "\n";
      return saved ? 0 : 1;
    }
    if (scenario == "check" && argc == 3) {
      std::cout << "found " << prolog.query("keep", "saved", {"yes"}) << "\n";
      return 0;
    }
  } catch (const prolog::exception& error) {
    std::cout << "prolog::exception: " << error.what() << "\n";
    return 1;
  } catch (const PlError& error) {
    std::cout << "PlError: " << error.message << "\n";
    return 1;
  }
  return 2;
}
