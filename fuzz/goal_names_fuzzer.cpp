// A goal query's reading of its text, with the names of its variables, on
// the running engine, against the one-term check of every query: the
// reading accepts exactly the texts the check accepts, and reads the term
// the check reads (a variant of it); any other text gives the interface's
// exception. The reading takes a text once where it can tell it is one
// term, and this is where that shortcut is held to the check.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <SWI-Prolog.h>

#include <prolog/prolog.h>

#include "bridge/calls/term_reading.h"
#include "engine_runtime.h"
#include "fuzz_check.h"

namespace {

// Reads `text` with `read`: the term, or 0 when it throws the interface's
// exception.
template <typename Read>
term_t read_or_refuse(Read read) {
  try {
    return read();
  } catch (const PlException&) {
    PL_clear_exception();
    return 0;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  start_runtime([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const fid_t frame = PL_open_foreign_frame();
  const term_t names = PL_new_term_ref();
  const term_t named =
      read_or_refuse([&] { return prolog::read_query_text_with_names(text, names); });
  const term_t checked = read_or_refuse([&] { return prolog::read_query_text(text); });
  if ((named != 0) != (checked != 0)) {
    std::fprintf(stderr, "text: \"%s\", the reading %s it\n", text.c_str(),
                 named ? "accepts" : "refuses");
  }
  require((named != 0) == (checked != 0), "the reading accepts what the one-term check accepts");
  if (named) {
    require(prolog::terms_are_variants(named, checked), "the reading reads the check's term");
    require(PL_is_list(names), "the names are a list");
  }
  PL_discard_foreign_frame(frame);
  return 0;
}
