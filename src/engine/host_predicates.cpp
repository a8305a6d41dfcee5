#include "engine/host_predicates.h"

#include <SWI-Prolog.h>

#include "engine/runtime_status.h"

namespace prolog {
namespace {

const char* const kEnvironmentModule = "prolog_embed_environment";

thread_local bool t_started_runtime = false;
thread_local int t_engine_holders = 0;

foreign_t host_thread() { return t_started_runtime || t_engine_holders > 0; }

foreign_t host_shutting_down() { return runtime_status() == RuntimeStatus::shut_down; }

bool register_predicate(const char* name, pl_function_t function) {
  return PL_register_foreign_in_module(kEnvironmentModule, name, 0, function, 0) != 0;
}

}  // namespace

void mark_runtime_start_thread() { t_started_runtime = true; }

void count_engine_holder(int change) { t_engine_holders += change; }

bool register_host_predicates() {
  return register_predicate("host_thread", reinterpret_cast<pl_function_t>(host_thread)) &&
         register_predicate("host_shutting_down", reinterpret_cast<pl_function_t>(host_shutting_down));
}

}  // namespace prolog
