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

// Why a file is no saved state, as the probe above sees it.
enum class StateProblem {
  none,         // it can be one
  missing,      // no file of that name (or an empty name)
  not_regular,  // a directory, a device, a pipe
  unreadable,   // it cannot be opened or read
  not_state,    // it can be read but holds no saved state
};
StateProblem saved_state_problem(const std::string& path);

}  // namespace prolog

#endif  // PROLOG_SRC_ENGINE_SAVED_STATE_PROBE_H
