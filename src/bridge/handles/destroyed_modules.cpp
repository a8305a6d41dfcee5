/*
 * Advances a process-wide count; a thread's cache that finds it changed drops its modules and
 * predicates.
 */
#include "bridge/handles/destroyed_modules.h"

namespace prolog {

namespace detail {
std::atomic<std::uint64_t> g_destroyed_modules{0};
}  // namespace detail

void count_destroyed_module() {
  detail::g_destroyed_modules.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace prolog
