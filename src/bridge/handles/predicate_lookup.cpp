#include "bridge/handles/predicate_lookup.h"

#include "bridge/encoding/text_encoding.h"

namespace prolog {

PredicateHandle lookup_predicate(const std::string& module, atom_t name, std::size_t arity) {
  atom_t module_atom = new_text_atom(module);
  PredicateHandle handle;
  handle.module = PL_new_module(module_atom);
  handle.predicate = PL_pred(PL_new_functor(name, arity), handle.module);
  // The module holds its atom from here on.
  PL_unregister_atom(module_atom);
  return handle;
}

PredicateHandle lookup_predicate(const std::string& module, const std::string& name,
                                 std::size_t arity) {
  atom_t name_atom = new_text_atom(name);
  const PredicateHandle handle = lookup_predicate(module, name_atom, arity);
  // The functor and the predicate hold the name from here on.
  PL_unregister_atom(name_atom);
  return handle;
}

}  // namespace prolog
