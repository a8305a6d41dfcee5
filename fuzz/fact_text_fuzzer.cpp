// assertz, retractall and query with arbitrary argument texts, through the
// running engine. Each call gives a truth value or a prolog::exception (no
// other exception, no crash), and a fact is added exactly when assertz
// says so: a text that fails to read, or reads as something other than one
// fact, adds nothing.
//
// The input is split at NUL bytes into at most four argument texts.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <sanitizer/lsan_interface.h>

#include <prolog/prolog.h>

#include "fuzz_check.h"

namespace {

const char kModule[] = "fuzz_facts";
const char kPredicate[] = "fuzz_fact";
constexpr std::size_t kMaxArguments = 4;

std::vector<std::string> argument_texts(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> texts;
  std::size_t begin = 0;
  while (texts.size() < kMaxArguments) {
    const std::size_t nul = input.find('\0', begin);
    texts.push_back(input.substr(begin, nul - begin));
    if (nul == std::string::npos) break;
    begin = nul + 1;
  }
  return texts;
}

long fact_count(int arity) {
  prolog::CQuery query(kPredicate, arity, kModule);
  long count = 0;
  for (auto it = query.begin(); it != query.end(); ++it) ++count;
  return count;
}

}  // namespace

// SWI-Prolog 9.0.4's reader loses the big integer it has just read when
// the syntax error falls on that very token ("a 5555...5555" with more
// digits than 64 bits hold): about 32 bytes per such error, in a plain
// swipl process too. The library reaches GMP only through the engine, so
// a GMP block left over is the engine's leak, not the library's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__gmp_default_allocate\n"
         "leak:__gmp_default_reallocate\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The runtime's start-up keeps blocks that LeakSanitizer cannot trace
  // back to a pointer (the engine's allocator stores them in forms of its
  // own); they are made once, not per input, and are no finding.
  __lsan_disable();
  // Never destroyed: libFuzzer ends the process from wherever it stands,
  // and the runtime must outlive every input until then.
  static const auto* runtime = new prolog::CBasePrologEngine(PROLOG_EMBED_FUZZ_STATE);
  (void)runtime;
  __lsan_enable();
  // Removing from an unknown predicate makes it a dynamic one, so that
  // counting its facts never meets an unknown procedure.
  prolog::CInterpreter prolog;
  for (int arity = 1; arity <= static_cast<int>(kMaxArguments); ++arity) {
    prolog.retractall(kModule, kPredicate, {}, arity);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = argument_texts(data, size);
  const int arity = static_cast<int>(args.size());
  prolog::CInterpreter prolog;

  bool added = false;
  try {
    added = prolog.assertz(kModule, kPredicate, args);
  } catch (const prolog::exception&) {
  }
  require(fact_count(arity) == (added ? 1 : 0), "a fact is added exactly when assertz says so");

  try {
    prolog.query(kModule, kPredicate, args);
  } catch (const prolog::exception&) {
  }
  try {
    prolog.retractall(kModule, kPredicate, args, arity);
  } catch (const prolog::exception&) {
  }

  require(prolog.retractall(kModule, kPredicate, {}, arity), "removing every fact succeeds");
  require(fact_count(arity) == 0, "no fact is left");
  return 0;
}
