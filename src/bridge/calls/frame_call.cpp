/*
 * Builds atom arguments and runs a predicate once in a temporary frame; the single-text form
 * delegates to the vector form.
 */
#include "bridge/calls/frame_call.h"

#include "bridge/calls/first_solution.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/handle_cache.h"

namespace prolog {

bool call_with_atom(const std::string& module, const std::string& predicate,
                    const std::string& text) {
  return call_with_atoms(module, predicate, {text});
}

bool call_with_atoms(const std::string& module, const std::string& predicate,
                     const std::vector<std::string>& texts) {
  return run_in_frame([&](RaisedException& raised) {
    const int count = static_cast<int>(texts.size());
    // The references are consecutive, so argument i is arguments + i.
    term_t arguments = new_term_refs(count);
    for (int i = 0; i < count; ++i) put_cached_atom(arguments + i, texts[static_cast<std::size_t>(i)]);
    // The number of texts is also the arity: two texts call predicate/2, none calls predicate/0.
    return call_first_solution(cached_predicate(module, predicate, count), arguments, raised);
  });
}

}  // namespace prolog
