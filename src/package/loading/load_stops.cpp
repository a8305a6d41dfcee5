/*
 * Gives Prolog code foreign predicates to hold back, let through and query stop requests of the
 * host's calls. hold_stops and release_stops share a per-thread stack of StopsHeldOff objects, so
 * a hold has to be released on the thread that took it. take_stop_of_calls reuses
 * host_call_stopping to hand the same stop to C++ callers as an exception.
 */
#include "package/loading/load_stops.h"

#include <SWI-Prolog.h>

#include <memory>
#include <vector>

#include "bridge/limits/call_limits.h"

namespace prolog {
namespace {

const char* const kEnvironmentModule = "prolog_embed_environment";

// The holds the environment has taken on this thread, innermost last.
std::vector<std::unique_ptr<StopsHeldOff>>& holds() {
  thread_local std::vector<std::unique_ptr<StopsHeldOff>> taken;
  return taken;
}

foreign_t hold_stops(term_t hold) {
  try {
    holds().push_back(std::unique_ptr<StopsHeldOff>(new StopsHeldOff));
  } catch (...) {
    return PL_resource_error("memory");
  }
  // The hold is named by the stack's depth after the push: 1 for a thread's first hold, 2 for one
  // nested in it.
  return PL_unify_int64(hold, static_cast<std::int64_t>(holds().size()));
}

// With three holds taken, releasing 2 pops the third and then the second. A depth above the
// stack's size pops nothing and still succeeds.
foreign_t release_stops(term_t hold) {
  std::int64_t depth = 0;
  if (!PL_get_int64_ex(hold, &depth)) return false;
  // Innermost first, as the scopes nest.
  while (!holds().empty() && static_cast<std::int64_t>(holds().size()) >= depth) holds().pop_back();
  return true;
}

foreign_t let_stops_through(term_t goal) {
  static predicate_t call = PL_predicate("call", 1, "system");
  // Lives until the goal's call has returned; PL_Q_PASS_EXCEPTION leaves the goal's exception
  // pending for the Prolog caller.
  const StopsLetThrough through;
  return PL_call_predicate(nullptr, PL_Q_PASS_EXCEPTION, call, goal);
}

foreign_t host_call_stopping(term_t stop) {
  switch (stop_of_calls()) {
    case StopReason::time_limit: return PL_unify_atom_chars(stop, "time_limit_exceeded");
    case StopReason::interrupt: return PL_unify_atom_chars(stop, "$aborted");
    case StopReason::none: break;
  }
  return false;
}

foreign_t host_call_stoppable() { return calls_can_stop(); }

bool register_predicate(const char* name, int arity, pl_function_t function, int flags = 0) {
  return PL_register_foreign_in_module(kEnvironmentModule, name, arity, function, flags) != 0;
}

}  // namespace

bool take_stop_of_calls(RaisedException& raised) {
  const term_t stop = PL_new_term_ref();
  if (stop == 0 || !host_call_stopping(stop)) return false;
  raised.emplace(to_prolog_exception(stop));
  return true;
}

bool register_load_stop_predicates() {
  return register_predicate("hold_stops", 1, reinterpret_cast<pl_function_t>(hold_stops)) &&
         register_predicate("release_stops", 1, reinterpret_cast<pl_function_t>(release_stops)) &&
         register_predicate("let_stops_through", 1, reinterpret_cast<pl_function_t>(let_stops_through)) &&
         register_predicate("host_call_stopping", 1, reinterpret_cast<pl_function_t>(host_call_stopping)) &&
         register_predicate("host_call_stoppable", 0, reinterpret_cast<pl_function_t>(host_call_stoppable));
}

}  // namespace prolog
