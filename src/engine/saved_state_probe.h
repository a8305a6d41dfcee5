// Tells, without starting the runtime, whether a file can be a saved state.

#ifndef PROLOG_SRC_ENGINE_SAVED_STATE_PROBE_H
#define PROLOG_SRC_ENGINE_SAVED_STATE_PROBE_H

#include <string>

namespace prolog {

// True when `path` names a readable regular file that is a zip archive (its
// end-of-central-directory record is in the file's tail) whose central
// directory lists the runtime's boot image "$prolog/state.qlf".
//
// SWI-Prolog does not fail PL_initialise for a state it cannot use: it
// prints a fatal error and aborts the process. This probe keeps such a
// state away from it.
bool looks_like_saved_state(const std::string& path);

}  // namespace prolog

#endif  // PROLOG_SRC_ENGINE_SAVED_STATE_PROBE_H
