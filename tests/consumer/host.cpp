// A tiny host built against the library as a host project builds it, to
// catch a broken export or package: it uses every public class, includes
// nothing but the umbrella header and prints "ok" when all went right.
//
//   host [STATE]
//
// STATE defaults to the state the host project was configured with.

#include <prolog/prolog.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
#ifdef HOST_DEFAULT_STATE
  const char* state = argc > 1 ? argv[1] : HOST_DEFAULT_STATE;
#else
  if (argc != 2) return 2;
  const char* state = argv[1];
#endif
  if (prolog::version() != PROLOG_EMBED_VERSION || prolog::engine_version().empty()) {
    std::cout << "library " << prolog::version() << ", headers " << PROLOG_EMBED_VERSION
              << ", engine " << prolog::engine_version() << "\n";
    return 1;
  }
  try {
    prolog::CBasePrologEngine runtime(state);
    prolog::CPrologEngine engine("");
    prolog::CInterpreter prolog;
    prolog.assertz("host", "colour", {"red"});
    prolog.assertz("host", "colour", {"green"});
    prolog::CQuery colours("colour(C)", "host");
    std::vector<std::string> seen;
    for (auto it = colours.begin(); it != colours.end(); ++it) seen.push_back((*it)[0]);
    try {
      prolog.query("host", "no_such_predicate", {});
      return 1;
    } catch (const prolog::exception&) {
    }
    std::vector<std::string> back;
    prolog::list2terms(prolog::terms2list(seen), &back);
    // A package compiled (by the compiler program, where the install put it)
    // and loaded.
    char folder[] = "/tmp/prolog-embed-host-XXXXXX";
    if (!mkdtemp(folder)) return 1;
    const std::string source = std::string(folder) + "/shades.p";
    std::ofstream(source) << "shade(dark).\n";
    const bool packaged = prolog.qcompile("host", source) &&
                          prolog.consult("packaged", source + ".biq") &&
                          prolog.query("packaged", "shade", {"dark"});
    for (const char* file : {"/shades.p", "/shades.p.iq", "/shades.p.biq"}) {
      std::remove((std::string(folder) + file).c_str());
    }
    rmdir(folder);
    std::cout << (back == seen && prolog::unescape(prolog::escape("a'b")) == "a'b" && packaged
                      ? "ok"
                      : "wrong")
              << "\n";
  } catch (const PlError& error) {
    std::cout << "PlError: " << error.message << "\n";
    return 1;
  } catch (const prolog::exception& error) {
    std::cout << "prolog::exception: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
