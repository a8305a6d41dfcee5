// A count of the modules the engine has destroyed.
//
// The engine frees a temporary module when it is destroyed (the end of
// in_temporary_module/3, '$destroy_module'/1), and with it the module's
// predicates; a later look-up of its name makes a new module. The handles
// the library keeps by module name (handle_cache.h) and by module
// (call_route) are therefore kept only while this count stands where it
// was when they were looked up. The environment wraps the engine's
// '$destroy_module'/1 so that every destruction counts (host_guards.pl).

#ifndef PROLOG_SRC_BRIDGE_HANDLES_DESTROYED_MODULES_H
#define PROLOG_SRC_BRIDGE_HANDLES_DESTROYED_MODULES_H

#include <atomic>
#include <cstdint>

namespace prolog {

namespace detail {
extern std::atomic<std::uint64_t> g_destroyed_modules;
}  // namespace detail

// How many modules the engine has destroyed so far. Read on every call that
// uses a cached module: one load.
inline std::uint64_t destroyed_modules() {
  return detail::g_destroyed_modules.load(std::memory_order_acquire);
}

// Counts one destruction; called once the engine has destroyed a module, on
// the thread that destroyed it.
void count_destroyed_module();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_DESTROYED_MODULES_H
