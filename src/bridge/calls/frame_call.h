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
// term, is still there; a goal's exception the body leaves in `raised`
// (call_first_solution) is thrown the same way. The frame is discarded on
// every path, before anything is thrown.
template <typename Body>
bool run_in_frame(Body body) {
  RaisedException raised;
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
