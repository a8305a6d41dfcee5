#include "query/call_route.h"

#include <cstdint>
#include <vector>

#include "bridge/errors/engine_errors.h"
#include "bridge/handles/destroyed_modules.h"

namespace prolog {
namespace {

// Answers for defined predicates, by module and functor (the engine frees
// neither, but for a module it destroys), in a table of the thread's own:
// one slot a key, picked by the key's hash, and a new answer takes the slot
// of the one there. The table starts small and doubles, up to its bound, each time
// half its size in answers were written into it since it last did.
struct Route {
  module_t module = nullptr;  // null: free
  functor_t functor = 0;
  bool direct = false;
  predicate_t predicate = nullptr;  // the predicate itself, for a direct one
};
constexpr std::size_t kFirstRouteSlots = 16;
constexpr std::size_t kMaxRouteSlots = 4096;

std::size_t route_hash(module_t module, functor_t functor) {
  constexpr std::uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  const std::uint64_t key = reinterpret_cast<std::uintptr_t>(module) ^ (functor * kOdd);
  // The high bits of the product depend on every bit of the key.
  return static_cast<std::size_t>((key * kOdd) >> 40);
}

class Routes {
 public:
  const Route* find(module_t module, functor_t functor) const {
    if (slots_.empty()) return nullptr;
    const Route& slot = slots_[route_hash(module, functor) & (slots_.size() - 1)];
    return slot.module == module && slot.functor == functor ? &slot : nullptr;
  }

  void add(module_t module, functor_t functor, bool direct, predicate_t predicate) {
    if (slots_.empty() || (++writes_ >= slots_.size() / 2 && slots_.size() < kMaxRouteSlots)) {
      grow();
    }
    slots_[route_hash(module, functor) & (slots_.size() - 1)] =
        Route{module, functor, direct, predicate};
  }

  // Forgets every answer once the engine has destroyed a module since they
  // were found: a new module may take the freed one's address.
  void forget_destroyed_modules() {
    if (modules_seen_ == destroyed_modules()) return;
    for (Route& route : slots_) route = Route();
    modules_seen_ = destroyed_modules();
  }

 private:
  void grow() {
    std::vector<Route> larger(slots_.empty() ? kFirstRouteSlots : slots_.size() * 2);
    for (const Route& route : slots_) {
      if (route.module) larger[route_hash(route.module, route.functor) & (larger.size() - 1)] = route;
    }
    slots_.swap(larger);
    writes_ = 0;
  }

  std::vector<Route> slots_;
  std::size_t writes_ = 0;  // since the table last doubled
  std::uint64_t modules_seen_ = destroyed_modules();  // when the answers were found
};

// Plain thread-local data (initial-exec), reached without a call into the
// dynamic loader; the owner, which frees the table when the thread ends,
// is touched only when the table is made.
__thread Routes* t_routes __attribute__((tls_model("initial-exec"))) = nullptr;

Routes& thread_routes() {
  if (t_routes) return *t_routes;
  struct Owner {
    ~Owner() { t_routes = nullptr; }
    Routes routes;
  };
  thread_local Owner owner;
  t_routes = &owner.routes;
  return owner.routes;
}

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

bool opens_directly(module_t module, functor_t functor, predicate_t* predicate) {
  *predicate = nullptr;
  Routes& routes = thread_routes();
  routes.forget_destroyed_modules();
  if (const Route* known = routes.find(module, functor)) {
    *predicate = known->predicate;
    return known->direct;
  }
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
    // The predicate a direct goal opens, as the module names it: the same
    // handle for as long as the module exists.
    if (direct) *predicate = PL_pred(functor, module);
    routes.add(module, functor, direct, *predicate);
  }
  return direct;
}

predicate_t call_predicate() {
  static const predicate_t call = PL_predicate("call", 1, "system");
  return call;
}

}  // namespace prolog
