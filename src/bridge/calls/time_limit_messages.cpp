#include "bridge/calls/time_limit_messages.h"

#include <atomic>
#include <exception>

#include "bridge/calls/first_solution.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/term_reading.h"
#include "bridge/handles/attached_engine.h"
#include "bridge/handles/handle_cache.h"

namespace prolog {

void load_time_limit_messages() {
  // Set once the load has succeeded: a load that failed is tried again by
  // the next limit. Threads that meet it unset at once may each load; the
  // engine loads the library once.
  static std::atomic<bool> loaded{false};
  if (loaded.load(std::memory_order_acquire) || !attached_engine()) return;
  try {
    const bool found = run_in_frame([](RaisedException& raised) {
      static const char kUseModule[] = "use_module";
      term_t library = read_term_text("library(time)");
      return call_first_solution(
          cached_predicate("prolog_embed_limits", kUseModule, sizeof kUseModule - 1, 1), library,
          raised);
    });
    if (found) loaded.store(true, std::memory_order_release);
  } catch (const std::exception&) {
    // The limits work without the message; until a load succeeds it reads
    // as unknown.
  }
}

}  // namespace prolog
