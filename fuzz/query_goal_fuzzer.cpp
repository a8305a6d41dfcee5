// CQuery constructed from arbitrary goal texts and from arbitrary names and
// arities, on the running engine. Construction either succeeds or throws
// one of the interface's exceptions (PlException and its kinds) or
// prolog::exception, nothing else and no crash; a query made has the
// arity the text names, within the engine's limit; a query over one of the
// target's own predicates walks its solutions, and its terms read as text
// or throw the interface's exception. The engine stays usable throughout.
//
// The first byte picks the form: even, the rest is the goal text; odd, the
// next four bytes are the arity (any int, negative and huge ones
// included) and the rest the name. The engine's tables grow in blocks
// LeakSanitizer cannot trace, so the target runs without its per-input
// leak check (fuzz/run-fuzzers.sh).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cctype>
#include <string>

#include <SWI-Prolog.h>

#include <prolog/prolog.h>

#include "engine_runtime.h"
#include "fuzz_check.h"
#include "input_file.h"

namespace {

const char kModule[] = "fuzz_queries";
const char kProgram[] =
    "three(1). three(2). three(3).\n"
    "pairs(a, [x, y]). pairs(f(b, 'C d'), \"s\").\n"
    "raises(_) :- throw(error(type_error(integer, x), _)).\n"
    "wide(A) :- atom_codes(A, [0x3b1]).\n";

// Only the target's own predicates are ever stepped: the name of a goal
// text could be any predicate of the system, halt/0 or read/1 among them.
bool own_predicate(const std::string& name) {
  for (const char* own : {"three", "pairs", "raises", "wide"}) {
    if (name == own) return true;
  }
  return false;
}

void walk(prolog::CQuery& query) {
  int steps = 0;
  try {
    for (auto it = query.begin(); it != query.end() && steps < 10; ++it, ++steps) {
      for (int i = 0; i < (*it).arity(); ++i) {
        try {
          (*it)[i];
        } catch (const PlException&) {
        }
      }
    }
  } catch (const prolog::exception&) {
  }
}

// The name of the principal functor of `text` read alone (which is what
// a query accepted is over), or "" when it does not read.
std::string functor_name(const std::string& text) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t term = PL_new_term_ref();
  atom_t name;
  size_t arity;
  std::string result;
  if (PL_put_term_from_chars(term, REP_ISO_LATIN_1, text.size(), text.data()) &&
      PL_get_name_arity(term, &name, &arity)) {
    result = PL_atom_chars(name);
  }
  PL_clear_exception();
  PL_discard_foreign_frame(frame);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_runtime([] {
    prolog::CInterpreter prolog;
    require(prolog.consult(kModule, file_holding_named("program.iq", kProgram)), "the program loads");
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool by_arity = (data[0] & 1) != 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  int arity = 0;
  if (by_arity) {
    if (text.size() < sizeof arity) return 0;
    std::memcpy(&arity, text.data(), sizeof arity);
    text.erase(0, sizeof arity);
  }
  try {
    if (by_arity) {
      prolog::CQuery query(text, arity, kModule);
      require(arity >= 0 && arity <= 1024, "only an arity a predicate can have is accepted");
      if (own_predicate(text)) walk(query);
    } else {
      prolog::CQuery query(text, kModule);
      if (own_predicate(functor_name(text))) walk(query);
    }
  } catch (const prolog::exception&) {
  } catch (const PlException&) {
  }
  prolog::CQuery check("three(X)", kModule);
  int solutions = 0;
  for (auto it = check.begin(); it != check.end(); ++it) ++solutions;
  require(solutions == 3, "the engine answers as before");
  return 0;
}
