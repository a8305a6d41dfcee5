// A tiny host built against the installed library, to catch a broken
// export: it uses every public class and includes nothing but the umbrella
// header.

#include <prolog/prolog.h>

#include <iostream>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  try {
    prolog::CBasePrologEngine runtime(argv[1]);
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
    std::cout << (back == seen && prolog::unescape(prolog::escape("a'b")) == "a'b" ? "ok" : "wrong")
              << "\n";
  } catch (const PlError& error) {
    std::cout << "PlError: " << error.message << "\n";
    return 1;
  }
  return 0;
}
