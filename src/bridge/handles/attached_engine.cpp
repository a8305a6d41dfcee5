#include "bridge/handles/attached_engine.h"

#include <SWI-Prolog.h>

#include <atomic>

#include "bridge/errors/exception_access.h"

namespace prolog {
namespace {

std::atomic<bool> g_engines_gone{false};

// Whether the engine said this thread has an engine, since it last went.
thread_local bool t_engine_seen __attribute__((tls_model("initial-exec"))) = false;
// Engines of this thread the library has ended; its address names the thread.
thread_local std::uint64_t t_ended_engines __attribute__((tls_model("initial-exec"))) = 0;

}  // namespace

bool attached_engine() {
  if (g_engines_gone.load(std::memory_order_acquire)) return false;
  if (!t_engine_seen) t_engine_seen = PL_thread_self() >= 0;
  return t_engine_seen;
}

void require_attached_engine() {
  if (!attached_engine()) {
    throw exception_access::with_message(
        "no Prolog engine on this thread: start the runtime with prolog::CBasePrologEngine and "
        "attach the thread with prolog::CPrologEngine first");
  }
}

void forget_attached_engine() {
  t_engine_seen = false;
  ++t_ended_engines;
}

EngineIdentity current_engine_identity() { return EngineIdentity{&t_ended_engines, t_ended_engines}; }

void mark_engines_gone() { g_engines_gone.store(true, std::memory_order_release); }

}  // namespace prolog
