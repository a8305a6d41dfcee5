// Looking up a predicate of a named module.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_PREDICATE_LOOKUP_H
#define PROLOG_SRC_BRIDGE_HANDLES_PREDICATE_LOOKUP_H

#include <SWI-Prolog.h>

#include <cstddef>
#include <string>

namespace prolog {

struct PredicateHandle {
  module_t module;
  predicate_t predicate;
};

// The predicate name/arity of `module`. The module is created when it does
// not exist; the handle is valid even for a predicate without a definition.
// Names are taken whole, embedded NULs included.
// Throws: as require_host_text, for a name that is no host text.
PredicateHandle lookup_predicate(const std::string& module, const std::string& name,
                                 std::size_t arity);
// The same for a name the caller holds as an atom.
PredicateHandle lookup_predicate(const std::string& module, atom_t name, std::size_t arity);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_PREDICATE_LOOKUP_H
