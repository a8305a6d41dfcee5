// Running one goal inside a frame of its own, the way every interpreter
// operation and packaged-program step reaches Prolog.

#ifndef PROLOG_SRC_BRIDGE_CALLS_FRAME_CALL_H
#define PROLOG_SRC_BRIDGE_CALLS_FRAME_CALL_H

#include <prolog/swi_interface.h>

#include <string>
#include <vector>

#include "bridge/handles/frame_guard.h"
#include "bridge/messages/prolog_exception.h"

namespace prolog {

// Runs `body(raised)` inside a frame of its own and turns every interface
// exception into prolog::exception while the frame, and so the exception's
// term, is still there, leaving it in `raised` as call_first_solution does
// with a goal's exception. The frame is discarded on every path. The caller
// throws what `raised` holds (`throw raised.take();`) from its own frame.
template <typename Body>
bool run_in_frame(Body body, RaisedException& raised) {
  bool found = false;
  try {
    CFrameGuard frame;
    try {
      found = body(raised);
    } catch (const PlException& error) {
      raised.emplace(to_prolog_exception(error));
    }
    // The engine cannot have gone during the call.
    frame.discard_in_call();
  } catch (const PlException& error) {
    // Only opening the frame itself can get here.
    raised.emplace(to_prolog_exception(error));
  }
  return found;
}

// The same, throwing what `raised` holds once the frame is gone.
template <typename Body>
bool run_in_frame(Body body) {
  RaisedException raised;
  const bool found = run_in_frame(body, raised);
  if (raised) raised.rethrow();
  return found;
}

// predicate(Atom) in `module`, once, in a frame of its own; Atom is the atom
// whose name is `text`, whatever it starts with, so file names never become
// lists. True when the goal has a first solution.
// Throws: prolog::exception for every Prolog exception.
bool call_with_atom(const std::string& module, const std::string& predicate,
                    const std::string& text);

// predicate(Atom1, ..., AtomN) in `module`, once, in a frame of its own,
// with one atom for each of `texts`, as call_with_atom makes it.
// Throws: prolog::exception for every Prolog exception.
bool call_with_atoms(const std::string& module, const std::string& predicate,
                     const std::vector<std::string>& texts);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_FRAME_CALL_H
