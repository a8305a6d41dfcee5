// Whether the process-wide Prolog runtime is running.

#ifndef PROLOG_SRC_ENGINE_RUNTIME_STATUS_H
#define PROLOG_SRC_ENGINE_RUNTIME_STATUS_H

namespace prolog {

enum class RuntimeStatus { never_started, starting, running, shut_down };

// Claims the one start-up of the process. Returns never_started when the
// caller may start the runtime (the status is then `starting`); otherwise
// the status that stands in the way.
RuntimeStatus claim_runtime_start();
// Settles a claimed start-up: running on success, never_started when the
// runtime was not touched (so a later start may still succeed), shut_down
// when it was touched and failed.
void settle_runtime_start(RuntimeStatus outcome);
void mark_runtime_shut_down();
bool runtime_running();
RuntimeStatus runtime_status();

}  // namespace prolog

#endif  // PROLOG_SRC_ENGINE_RUNTIME_STATUS_H
