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
    // The default environment also bounds the goals the engine runs with
    // its signals held off, once a limit is in use; an environment of the
    // host's own may not have that.
    const bool found = run_in_frame([](RaisedException& raised) {
      static const char kCall[] = "call";
      term_t goal = read_term_text(
          "use_module(library(time)), "
          "catch(prolog_embed_environment:bound_signal_free_goals, "
          "error(existence_error(procedure, prolog_embed_environment:_), _), true)");
      return call_first_solution(
          cached_predicate("prolog_embed_limits", kCall, sizeof kCall - 1, 1), goal, raised);
    });
    if (found) loaded.store(true, std::memory_order_release);
  } catch (const std::exception&) {
    // The limits work without the message; until a load succeeds it reads
    // as unknown.
  }
}

}  // namespace prolog
