#include "bridge/calls/engine_limits.h"

#include <SWI-Prolog.h>

#include <cstdint>

#include "bridge/handles/attached_engine.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace {

// What SWI-Prolog 9 fixes the flag at, should it ever not be there.
constexpr std::size_t kDefaultMaxProcedureArity = 1024;

std::size_t read_max_procedure_arity() {
  std::int64_t value = 0;
  const atom_t flag = PL_new_atom("max_procedure_arity");
  const bool known = PL_current_prolog_flag(flag, PL_INTEGER, &value) && value > 0;
  PL_unregister_atom(flag);
  return known ? static_cast<std::size_t>(value) : kDefaultMaxProcedureArity;
}

}  // namespace

std::size_t max_procedure_arity() {
  // Without an engine the flag cannot be read, and nothing can be called.
  if (!attached_engine()) return kDefaultMaxProcedureArity;
  static const std::size_t limit = read_max_procedure_arity();
  detail::g_known_max_arity.store(limit, std::memory_order_relaxed);
  return limit;
}

namespace detail {

std::atomic<std::size_t> g_known_max_arity{0};

bool procedure_arity_allowed_after_reading(long arity) {
  return arity >= 0 && static_cast<unsigned long>(arity) <= max_procedure_arity();
}

void require_procedure_arity_after_reading(long arity) {
  if (procedure_arity_allowed(arity)) return;
  if (arity >= 0) raise_representation_error("max_procedure_arity");
  term_t expected = new_term_ref();
  term_t culprit = new_term_ref();
  if (!PL_put_atom_chars(expected, "not_less_than_zero") || !PL_put_int64(culprit, arity)) {
    raise_resource_error("memory");
  }
  raise_domain_error(expected, culprit);
}

}  // namespace detail

}  // namespace prolog
