#include "query/call_route.h"

#include <functional>
#include <unordered_map>

#include "bridge/errors/engine_errors.h"
#include "bridge/handles/handle_cache.h"

namespace prolog {
namespace {

// Answers for defined predicates, by module and functor (neither is ever
// freed by the engine). Bounded: emptied when full.
struct RouteKey {
  module_t module;
  functor_t functor;
  bool operator==(const RouteKey& other) const {
    return module == other.module && functor == other.functor;
  }
};
struct RouteKeyHash {
  std::size_t operator()(const RouteKey& key) const {
    return std::hash<const void*>()(key.module) * 31 + std::hash<functor_t>()(key.functor);
  }
};
constexpr std::size_t kRouteCacheSize = 4096;
thread_local std::unordered_map<RouteKey, bool, RouteKeyHash> t_routes;

// '$get_predicate_attribute'(Module:Head, Attribute, 1): the engine's own
// test, which neither autoloads nor creates anything.
bool has_attribute(term_t qualified_head, const char* attribute) {
  static const predicate_t get_attribute = PL_predicate("$get_predicate_attribute", 3, "system");
  term_t arguments = new_term_refs(3);
  int value = 0;
  const bool found = PL_put_term(arguments, qualified_head) &&
                     PL_put_atom_chars(arguments + 1, attribute) &&
                     PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION,
                                       get_attribute, arguments) &&
                     PL_get_integer(arguments + 2, &value) && value == 1;
  PL_clear_exception();
  PL_reset_term_refs(arguments);
  return found;
}

}  // namespace

bool opens_directly(module_t module, functor_t functor) {
  const RouteKey key{module, functor};
  const auto known = t_routes.find(key);
  if (known != t_routes.end()) return known->second;
  static const functor_t qualifier = PL_new_functor(PL_new_atom(":"), 2);
  term_t qualified = new_term_refs(3);
  const term_t module_name = qualified + 1, head = qualified + 2;
  if (!PL_put_atom(module_name, PL_module_name(module)) || !PL_put_functor(head, functor) ||
      !PL_cons_functor(qualified, qualifier, module_name, head)) {
    raise_resource_error("memory");
  }
  const bool defined = has_attribute(qualified, "defined");
  const bool direct = !defined || !has_attribute(qualified, "foreign");
  PL_reset_term_refs(qualified);
  if (defined) {
    if (t_routes.size() >= kRouteCacheSize) t_routes.clear();
    t_routes.emplace(key, direct);
  }
  return direct;
}

module_t module_handle(const std::string& module) { return cached_module(module); }

predicate_t call_predicate() {
  static const predicate_t call = PL_predicate("call", 1, "system");
  return call;
}

}  // namespace prolog
