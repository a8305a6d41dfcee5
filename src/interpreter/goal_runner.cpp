#include "interpreter/goal_runner.h"

#include <prolog/text.h>

#include "bridge/calls/engine_limits.h"
#include "bridge/calls/first_solution.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/goal_limit_scope.h"
#include "bridge/calls/term_reading.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/handle_cache.h"
#include "interpreter/goal_shape.h"

namespace prolog {

CInterpreter::Impl::~Impl() = default;

namespace {

// An argument text that begins with it stands for a list.
constexpr char kListStart = '[';

// Puts the term for argument text `text` straight into `term`.
void put_argument(term_t term, const std::string& text) {
  if (text.empty() || text[0] != kListStart) {
    put_cached_atom(term, text);
    return;
  }
  std::vector<std::string> elements;
  list2terms(text, &elements);
  term_t element = new_term_ref();
  PL_put_nil(term);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    put_cached_atom(element, *it);
    if (!PL_cons_list(term, element, term)) raise_resource_error("memory");
  }
  PL_reset_term_refs(element);
}

}  // namespace

bool CInterpreter::Impl::call_predicate(const std::string& module, const std::string& predicate,
                                        const std::vector<std::string>& args,
                                        RaisedException& raised) {
  return run_in_frame([&](RaisedException& raised) {
    // Inside the frame's scope, so that it has ended before a goal's
    // exception is thrown: one frame less to unwind.
    const GoalLimitScope limit(time_limit);
    require_procedure_arity(static_cast<long>(args.size()));
    const size_t arity = args.size();
    // One more reference, after the arguments, for an exception's term.
    term_t arguments = new_term_refs(static_cast<int>(arity) + 1);
    // Atoms up to the first list, and then each argument as it comes.
    for (size_t i = put_cached_atoms(arguments, args.data(), arity, kListStart); i < arity; ++i) {
      put_argument(arguments + i, args[i]);
    }
    return call_first_solution(cached_predicate(module, predicate, arity), arguments,
                               arguments + arity, raised);
  }, raised);
}

bool CInterpreter::Impl::call_goal(const std::string& module, const std::string& predicate,
                                   const std::string& goal, const std::string& name,
                                   const std::vector<std::string>& args, int arity) {
  return run_in_frame([&](RaisedException& raised) {
    term_t term = read_single_term_text(goal);
    require_goal_shape(term, name, args, arity, goal);
    return call_first_solution(cached_predicate(module, predicate, 1), term, raised);
  });
}

bool CInterpreter::Impl::call_with_atom_and_term(const std::string& module,
                                                 const std::string& predicate,
                                                 const std::string& text,
                                                 const std::string& term_text) {
  return run_in_frame([&](RaisedException& raised) {
    term_t arguments = new_term_refs(2);
    put_cached_atom(arguments, text);
    if (!PL_put_term(arguments + 1, read_term_text(term_text))) raise_resource_error("memory");
    return call_first_solution(cached_predicate(module, predicate, 2), arguments, raised);
  });
}

}  // namespace prolog
