/*
 * Holds the state behind the inline engine checks: the process-wide flag overrides a thread's
 * cached yes, and only without that yes is the engine asked.
 */
#include "bridge/handles/attached_engine.h"

#include <SWI-Prolog.h>

#include <atomic>

#include "bridge/errors/exception_access.h"

namespace prolog {
namespace detail {

std::atomic<bool> g_engines_gone{false};
__thread bool t_engine_seen __attribute__((tls_model("initial-exec"))) = false;
__thread std::uint64_t t_ended_engines __attribute__((tls_model("initial-exec"))) = 0;

bool ask_attached_engine() {
  // PL_thread_self() is negative without an engine; the stored false makes the next check ask
  // again.
  t_engine_seen = PL_thread_self() >= 0;
  return t_engine_seen;
}

void refuse_without_engine() {
  throw exception_access::with_message(
      "no Prolog engine on this thread: start the runtime with prolog::CBasePrologEngine and "
      "attach the thread with prolog::CPrologEngine first");
}

}  // namespace detail

void forget_attached_engine() {
  detail::t_engine_seen = false;
  // Frame guards holding the old count no longer match, so they skip their discard.
  ++detail::t_ended_engines;
}

void mark_engines_gone() { detail::g_engines_gone.store(true, std::memory_order_release); }

}  // namespace prolog
