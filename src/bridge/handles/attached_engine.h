// Whether the calling thread can talk to Prolog.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H
#define PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H

#include <cstdint>

namespace prolog {

// Whether the calling thread has a Prolog engine. Objects that outlive the
// runtime (a host's mistake) ask before releasing what they hold in it.
//
// The engine is asked once; the answer yes is then kept for the thread
// until the library destroys the thread's engine (forget_attached_engine)
// or the runtime goes (mark_engines_gone), the ways an engine the library
// uses can go. Asking on every call costs the engine a look-up of its own
// thread-local state, several of them for each solution a host reads.
bool attached_engine();

// Returns when the calling thread has a Prolog engine; otherwise throws
// prolog::exception saying so. Every engine call on a thread without one
// (no CPrologEngine, or no runtime at all) would crash the process.
void require_attached_engine();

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
EngineIdentity current_engine_identity();

// The runtime is about to be cleaned up: from now on no thread has an
// engine, and nothing may call the engine.
void mark_engines_gone();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_ATTACHED_ENGINE_H
