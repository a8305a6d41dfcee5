// Per-thread caches of the engine handles the bridge looks up by text.
//
// Making an atom from text takes the engine's atom table and counts a
// reference on the atom with an atomic instruction; when threads name the
// same atoms (one table, one module, the same keys), those counts are
// written by every core and the calls stop scaling. Each thread therefore
// keeps the atoms, modules and predicates it names in caches of its own:
// no locks and no shared writes on a hit.
//
// Every cache is bounded. A cached atom holds a reference of its own, so
// that atom garbage collection cannot free it; the reference is given back
// when the atom is evicted and when the thread's caches are released.
// Modules and predicates are never freed by the engine while their module
// exists, so caching their handles changes nothing a call does: a module
// is created by the first look-up that names it, a predicate defined (or
// abolished and defined again) after the first call is the same handle.
// A module does stop existing when the engine destroys it (a temporary
// module, destroyed_modules.h): every thread then drops the modules and
// predicates it holds and looks them up again.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_HANDLE_CACHE_H
#define PROLOG_SRC_BRIDGE_HANDLES_HANDLE_CACHE_H

#include <SWI-Prolog.h>

#include <cstddef>
#include <string>

#include "bridge/handles/predicate_lookup.h"

namespace prolog {

// Makes `term` the atom named by the whole of `text`, through the calling
// thread's atom cache.
// Throws: PlResourceError when the engine cannot make the atom.
void put_cached_atom(term_t term, const char* text, std::size_t length);
inline void put_cached_atom(term_t term, const std::string& text) {
  put_cached_atom(term, text.data(), text.size());
}

// Makes the `count` terms from `first` on the atoms named by the whole of
// each of `texts`, as put_cached_atom does, up to the first text that
// begins with `stop`; returns how many it made.
// Throws: PlResourceError when the engine cannot make an atom.
std::size_t put_cached_atoms(term_t first, const std::string* texts, std::size_t count,
                             char stop);

// The predicate name/arity of `module`, through the calling thread's
// predicate cache; lookup_predicate on a miss.
PredicateHandle cached_predicate(const std::string& module, const char* name,
                                 std::size_t name_length, std::size_t arity);
inline PredicateHandle cached_predicate(const std::string& module, const std::string& name,
                                        std::size_t arity) {
  return cached_predicate(module, name.data(), name.size(), arity);
}
// The same for a name the caller holds as an atom.
PredicateHandle cached_predicate(const std::string& module, atom_t name, std::size_t arity);

// The module named `module`, made when it does not exist, through the
// calling thread's module cache.
// Throws: as require_host_text; PlResourceError when the engine cannot
// make the name's atom.
module_t cached_module(const std::string& module);

// Gives back every reference the calling thread's caches hold and empties
// them. Called while the thread's engine is still attached, before it goes.
void release_thread_handles();

// Called on the thread that shuts the runtime down, before the engine is
// cleaned up: releases that thread's caches, and from then on the caches of
// every thread are dropped without calling the engine.
void release_handles_for_shutdown();

// How many atoms the calling thread's cache holds, for tests.
std::size_t cached_atom_count();
// The bytes the calling thread's tables take, for tests.
std::size_t cached_handle_bytes();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_HANDLE_CACHE_H
