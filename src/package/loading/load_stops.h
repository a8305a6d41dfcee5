// Time limits and interrupts of the host's calls while the engine loads a
// compiled program.

#ifndef PROLOG_SRC_PACKAGE_LOADING_LOAD_STOPS_H
#define PROLOG_SRC_PACKAGE_LOADING_LOAD_STOPS_H

#include "bridge/messages/prolog_exception.h"

namespace prolog {

// When a call the thread runs now is to stop (stop_of_calls), gives
// `raised` the exception the engine raises for that (time_limit_exceeded,
// or '$aborted' for an interrupt) and is true; false otherwise. For the
// end of a load, where the engine has taken no stop that came as it ended.
bool take_stop_of_calls(RaisedException& raised);

// Makes the environment's predicates for stopping loads known to the
// runtime, in the module prolog_embed_environment (see
// environment/load_stops.pl):
//   hold_stops(-Hold)      holds stop requests off (StopsHeldOff) until
//   release_stops(+Hold)   ends that hold, and the ones taken after it;
//   let_stops_through(:Goal)  runs Goal once, with requests let through
//                             to it (StopsLetThrough);
//   host_call_stopping(-Stop) true when a call the thread runs now is to
//                             stop: Stop is time_limit_exceeded once its
//                             deadline has passed, '$aborted' when it is
//                             interrupted.
//   host_call_stoppable       true when a call the thread runs now can be
//                             asked to stop (calls_can_stop).
// Call it once the runtime has started.
bool register_load_stop_predicates();

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_LOADING_LOAD_STOPS_H
