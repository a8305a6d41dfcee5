// A time limit as a host sets it.

#ifndef PROLOG_SRC_BRIDGE_CALLS_HOST_TIME_LIMIT_H
#define PROLOG_SRC_BRIDGE_CALLS_HOST_TIME_LIMIT_H

#include <chrono>

#include "bridge/calls/time_limit_messages.h"
#include "bridge/limits/call_limits.h"

namespace prolog {

// The limit a host sets on an interpreter or a query, as its calls keep
// it: none (zero) for zero or less. Setting a positive one makes the
// engine's message for it available.
inline TimeLimit host_time_limit(std::chrono::milliseconds limit) {
  if (limit.count() <= 0) return TimeLimit(0);
  load_time_limit_messages();
  return limit;
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_HOST_TIME_LIMIT_H
