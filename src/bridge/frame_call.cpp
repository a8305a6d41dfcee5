#include "bridge/frame_call.h"

#include "bridge/engine_errors.h"
#include "bridge/handle_cache.h"
#include "bridge/predicate_call.h"

namespace prolog {

void put_atom(term_t term, const std::string& text) { put_cached_atom(term, text); }

bool call_with_atom(const std::string& module, const std::string& predicate,
                    const std::string& text) {
  return run_in_frame([&](RaisedException& raised) {
    term_t argument = new_term_ref();
    put_atom(argument, text);
    return call_first_solution(cached_predicate(module, predicate, 1), argument, raised);
  });
}

}  // namespace prolog
