// Whether the calling thread can talk to Prolog.

#ifndef PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H
#define PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H

namespace prolog {

// Whether the calling thread has a Prolog engine. Objects that outlive the
// runtime (a host's mistake) ask before releasing what they hold in it.
bool attached_engine();

// Returns when the calling thread has a Prolog engine; otherwise throws
// prolog::exception saying so. Every engine call on a thread without one
// (no CPrologEngine, or no runtime at all) would crash the process.
void require_attached_engine();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ATTACHED_ENGINE_H
