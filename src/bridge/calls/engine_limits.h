// The engine's own limits, checked before anything is built that would
// pass them.

#ifndef PROLOG_SRC_BRIDGE_CALLS_ENGINE_LIMITS_H
#define PROLOG_SRC_BRIDGE_CALLS_ENGINE_LIMITS_H

#include <atomic>
#include <cstddef>

namespace prolog {

namespace detail {
// max_procedure_arity() once read from the engine, 0 before: every call
// checks its arity against it inline.
extern std::atomic<std::size_t> g_known_max_arity;
bool procedure_arity_allowed_after_reading(long arity);
void require_procedure_arity_after_reading(long arity);
}  // namespace detail

// The largest arity of a predicate, the engine's flag max_procedure_arity
// (1024 in SWI-Prolog 9). A predicate of more arguments can be neither
// defined nor called, and the engine's garbage collector aborts the process
// when a call of tens of thousands of arguments is attempted.
// Read from the engine the first time a thread with an engine asks.
std::size_t max_procedure_arity();

// Whether a predicate of `arity` arguments can exist: 0 to
// max_procedure_arity(). Builds nothing in the engine.
inline bool procedure_arity_allowed(long arity) {
  if (arity >= 0 && static_cast<unsigned long>(arity) <=
                        detail::g_known_max_arity.load(std::memory_order_relaxed)) {
    return true;
  }
  return detail::procedure_arity_allowed_after_reading(arity);
}

// Returns when a predicate of `arity` arguments can exist (0 to
// max_procedure_arity()); otherwise throws PlException
// error(representation_error(max_procedure_arity), _), as the engine does
// for a call beyond the limit, or PlDomainError
// error(domain_error(not_less_than_zero, Arity), _) for a negative arity.
// REQUIRES: the calling thread has an engine, and a frame that the
// exception's term may live in.
inline void require_procedure_arity(long arity) {
  if (arity >= 0 && static_cast<unsigned long>(arity) <=
                        detail::g_known_max_arity.load(std::memory_order_relaxed)) {
    return;
  }
  detail::require_procedure_arity_after_reading(arity);
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_ENGINE_LIMITS_H
