// Whether the calling thread can talk to Prolog.

#ifndef PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H
#define PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H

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

// The runtime is about to be cleaned up: from now on no thread has an
// engine, and nothing may call the engine.
void mark_engines_gone();
bool engines_gone();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H
