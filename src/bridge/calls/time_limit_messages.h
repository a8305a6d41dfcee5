// The engine's message for a time limit.

#ifndef PROLOG_SRC_BRIDGE_CALLS_TIME_LIMIT_MESSAGES_H
#define PROLOG_SRC_BRIDGE_CALLS_TIME_LIMIT_MESSAGES_H

namespace prolog {

// Makes the engine's message for a time limit available (library(time)
// defines it), once per process; a failure leaves the message unknown until
// a later call loads it, and is not reported. Called when a host sets a
// limit, on a thread with an engine (on one without, it does nothing).
void load_time_limit_messages();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_TIME_LIMIT_MESSAGES_H
