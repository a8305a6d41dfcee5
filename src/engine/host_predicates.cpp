#include "engine/host_predicates.h"

#include <SWI-Prolog.h>

#include "bridge/encoding/text_conversion.h"
#include "bridge/handles/destroyed_modules.h"
#include "bridge/limits/call_limits.h"
#include "bridge/messages/host_messages.h"
#include "engine/runtime_status.h"

namespace prolog {
namespace {

const char* const kEnvironmentModule = "prolog_embed_environment";

thread_local bool t_started_runtime = false;
thread_local int t_engine_holders = 0;

foreign_t host_thread() { return t_started_runtime || t_engine_holders > 0; }

foreign_t host_shutting_down() { return runtime_status() == RuntimeStatus::shut_down; }

foreign_t handles_messages() { return host_handles_messages(); }

// host_message(+Kind, +Text): hands a message to the host's handler; fails
// when there is none, or the handler threw.
foreign_t host_message(term_t kind, term_t text) {
  static const atom_t error = PL_new_atom("error");
  static const atom_t warning = PL_new_atom("warning");
  atom_t name;
  std::string message;
  if (!PL_get_atom(kind, &name) || !get_host_text_lossy(text, CVT_STRING | CVT_ATOM, message)) {
    return false;
  }
  const message_kind host_kind = name == error     ? message_kind::error
                                 : name == warning ? message_kind::warning
                                                   : message_kind::informational;
  return deliver_host_message(host_kind, message);
}

// host_call_time_left(-Milliseconds): the time left to the earliest
// deadline of the host's calls running on this thread (zero or less once
// it has passed); fails when none of them has a limit.
foreign_t host_call_time_left(term_t milliseconds) {
  const TimeLimit left = time_left_of_calls();
  if (left == TimeLimit::max()) return false;
  return PL_unify_int64(milliseconds, static_cast<int64_t>(left.count()));
}

// host_module_destroyed: the engine has just destroyed a module; the
// handles kept by module name are looked up again.
foreign_t host_module_destroyed() {
  count_destroyed_module();
  return true;
}

bool register_predicate(const char* name, int arity, pl_function_t function) {
  return PL_register_foreign_in_module(kEnvironmentModule, name, arity, function, 0) != 0;
}

}  // namespace

void mark_runtime_start_thread() { t_started_runtime = true; }

void count_engine_holder(int change) { t_engine_holders += change; }

bool register_host_predicates() {
  return register_predicate("host_thread", 0, reinterpret_cast<pl_function_t>(host_thread)) &&
         register_predicate("host_shutting_down", 0,
                            reinterpret_cast<pl_function_t>(host_shutting_down)) &&
         register_predicate("host_handles_messages", 0,
                            reinterpret_cast<pl_function_t>(handles_messages)) &&
         register_predicate("host_message", 2, reinterpret_cast<pl_function_t>(host_message)) &&
         register_predicate("host_call_time_left", 1,
                            reinterpret_cast<pl_function_t>(host_call_time_left)) &&
         register_predicate("host_module_destroyed", 0,
                            reinterpret_cast<pl_function_t>(host_module_destroyed));
}

}  // namespace prolog
