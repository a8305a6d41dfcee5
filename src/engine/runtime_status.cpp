/*
 * Keeps the runtime's status in one atomic, so threads can read it and compete for the start
 * without a lock.
 */
#include "engine/runtime_status.h"

#include <atomic>

namespace prolog {
namespace {

std::atomic<RuntimeStatus> g_status{RuntimeStatus::never_started};

}  // namespace

RuntimeStatus claim_runtime_start() {
  RuntimeStatus expected = RuntimeStatus::never_started;
  // Of several threads calling at once, one wins; the others get the status found, which the
  // failed exchange wrote into `expected`.
  if (g_status.compare_exchange_strong(expected, RuntimeStatus::starting)) {
    return RuntimeStatus::never_started;
  }
  return expected;
}

void settle_runtime_start(RuntimeStatus outcome) { g_status.store(outcome); }

void mark_runtime_shut_down() { g_status.store(RuntimeStatus::shut_down); }

bool runtime_running() { return g_status.load() == RuntimeStatus::running; }

RuntimeStatus runtime_status() { return g_status.load(); }

}  // namespace prolog
