// The time limit of the goals a thread runs in a scope.

#ifndef PROLOG_SRC_BRIDGE_CALLS_GOAL_LIMIT_SCOPE_H
#define PROLOG_SRC_BRIDGE_CALLS_GOAL_LIMIT_SCOPE_H

#include "bridge/calls/time_limit_messages.h"
#include "bridge/limits/call_limits.h"

namespace prolog {

// The limit of the goals (call_first_solution) the calling thread runs in
// this scope, with the engine's message for it loaded first: a limit set
// on a thread that had no engine then could not load it. Scopes nest.
class GoalLimitScope {
 public:
  explicit GoalLimitScope(TimeLimit limit) : scope_(with_messages(limit)) {}

  GoalLimitScope(const GoalLimitScope&) = delete;
  GoalLimitScope& operator=(const GoalLimitScope&) = delete;

 private:
  static TimeLimit with_messages(TimeLimit limit) {
    if (limit.count() > 0) load_time_limit_messages();
    return limit;
  }

  TimeLimitScope scope_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_GOAL_LIMIT_SCOPE_H
