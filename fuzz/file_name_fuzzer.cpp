// consult and qcompile with arbitrary file names, relative to a private
// directory that holds a compiled file, a source and a package. Each call
// gives a truth value or prolog::exception, nothing else and no crash; a
// name that holds a NUL is always refused with an exception and loads
// nothing; the engine stays usable throughout.
//
// The input is the name, appended to the directory's path and "/".
//
// The engine's tables grow in blocks LeakSanitizer cannot trace, so the
// target runs without its per-input leak check (fuzz/run-fuzzers.sh).

#include <cstddef>
#include <cstdint>
#include <string>

#include <prolog/prolog.h>

#include "engine_runtime.h"
#include "fuzz_check.h"
#include "input_file.h"

namespace {

const char kModule[] = "fuzz_files";

std::string g_directory;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_runtime([] {
    g_directory = input_directory() + "/";
    file_holding_named("loaded.iq", "loaded(compiled).\n");
    file_holding_named("source.p", "loaded(source).\n");
    // Removing from an unknown predicate makes it a dynamic one, so that
    // asking for it never meets an unknown procedure.
    prolog::CInterpreter prolog;
    prolog.retractall(kModule, "loaded", {}, 1);
    require(prolog.qcompile(kModule, g_directory + "source"), "the package is made");
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string name = g_directory + std::string(reinterpret_cast<const char*>(data), size);
  const bool holds_nul = name.find('\0') != std::string::npos;
  prolog::CInterpreter prolog;
  prolog.retractall(kModule, "loaded", {}, 1);
  for (int operation = 0; operation < 2; ++operation) {
    bool refused = false;
    try {
      if (operation == 0) {
        prolog.consult(kModule, name);
      } else {
        prolog.qcompile(kModule, name);
      }
    } catch (const prolog::exception&) {
      refused = true;
    }
    require(!holds_nul || refused, "a name holding a NUL is refused");
  }
  if (holds_nul) {
    require(!prolog.query(kModule, "loaded", {"compiled"}) &&
                !prolog.query(kModule, "loaded", {"source"}),
            "a name holding a NUL loads nothing");
  }
  require(prolog.query(kModule, "atom", {"still_answers"}), "the engine answers as before");
  return 0;
}
