/*
 * Calls a predicate with atoms made from host texts as its arguments. call_with_atom hands its one
 * text to call_with_atoms, which builds the arguments and makes the call inside a single
 * run_in_frame.
 */
#include "bridge/frame_call.h"

#include "bridge/engine_errors.h"
#include "bridge/handle_cache.h"
#include "bridge/predicate_call.h"

namespace prolog {

void put_atom(term_t term, const std::string& text) { put_cached_atom(term, text); }

bool call_with_atom(const std::string& module, const std::string& predicate,
                    const std::string& text) {
  return call_with_atoms(module, predicate, {text});
}

bool call_with_atoms(const std::string& module, const std::string& predicate,
                     const std::vector<std::string>& texts) {
  return run_in_frame([&](RaisedException& raised) {
    const int count = static_cast<int>(texts.size());
    // The engine takes a call's arguments as consecutive references, so they are allocated as one
    // block and text i goes to arguments + i.
    term_t arguments = new_term_refs(count);
    for (int i = 0; i < count; ++i) put_atom(arguments + i, texts[static_cast<std::size_t>(i)]);
    return call_first_solution(cached_predicate(module, predicate, count), arguments, raised);
  });
}

}  // namespace prolog
