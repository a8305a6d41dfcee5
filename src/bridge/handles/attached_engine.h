// Whether the calling thread can talk to Prolog.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H
#define PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H

#include <atomic>
#include <cstdint>

namespace prolog {

// Every call of the library asks these, so they are read inline: plain
// thread-local data (__thread, initial-exec: no initialisation check and no
// call into the dynamic loader) and one flag for the whole process.
namespace detail {
extern std::atomic<bool> g_engines_gone;
// Whether the engine said this thread has an engine, since it last went.
extern __thread bool t_engine_seen __attribute__((tls_model("initial-exec")));
// Engines of this thread the library has ended; its address names the thread.
extern __thread std::uint64_t t_ended_engines __attribute__((tls_model("initial-exec")));
// Asks the engine whether the calling thread has one, and keeps a yes.
bool ask_attached_engine();
[[noreturn]] void refuse_without_engine();
}  // namespace detail

// Whether the calling thread has a Prolog engine. Objects that outlive the
// runtime (a host's mistake) ask before releasing what they hold in it.
//
// The engine is asked once; the answer yes is then kept for the thread
// until the library destroys the thread's engine (forget_attached_engine)
// or the runtime goes (mark_engines_gone), the ways an engine the library
// uses can go. Asking on every call costs the engine a look-up of its own
// thread-local state, several of them for each solution a host reads.
inline bool attached_engine() {
  if (detail::g_engines_gone.load(std::memory_order_acquire)) return false;
  return detail::t_engine_seen || detail::ask_attached_engine();
}

// Returns when the calling thread has a Prolog engine; otherwise throws
// prolog::exception saying so. Every engine call on a thread without one
// (no CPrologEngine, or no runtime at all) would crash the process.
inline void require_attached_engine() {
  if (!attached_engine()) detail::refuse_without_engine();
}

// The calling thread's engine is about to be destroyed: ask again next time.
void forget_attached_engine();

// The engine of the calling thread as far as the library can tell them
// apart: the thread, and how many of its engines the library has ended.
// Cheaper than asking the engine for its thread id, and it also tells an
// engine from one attached later to the same thread.
struct EngineIdentity {
  const void* thread = nullptr;
  std::uint64_t generation = 0;

  bool operator==(const EngineIdentity& other) const {
    return thread == other.thread && generation == other.generation;
  }
  bool operator!=(const EngineIdentity& other) const { return !(*this == other); }
};
inline EngineIdentity current_engine_identity() {
  return EngineIdentity{&detail::t_ended_engines, detail::t_ended_engines};
}

// The runtime is about to be cleaned up: from now on no thread has an
// engine, and nothing may call the engine.
void mark_engines_gone();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H
