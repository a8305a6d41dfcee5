#include "interpreter/goal_runner.h"

#include <prolog/text.h>

#include "bridge/engine_errors.h"
#include "bridge/frame_call.h"
#include "bridge/predicate_call.h"
#include "bridge/term_reading.h"
#include "interpreter/goal_shape.h"

namespace prolog {

CInterpreter::Impl::~Impl() = default;

PlTerm text2term(const std::string& text) {
  term_t term = new_term_ref();
  if (text.empty() || text[0] != '[') {
    put_atom(term, text);
    return PlTerm(term);
  }
  std::vector<std::string> elements;
  list2terms(text, &elements);
  term_t element = new_term_ref();
  PL_put_nil(term);
  for (auto it = elements.rbegin(); it != elements.rend(); ++it) {
    put_atom(element, *it);
    if (!PL_cons_list(term, element, term)) raise_resource_error("memory");
  }
  PL_reset_term_refs(element);
  return PlTerm(term);
}

bool CInterpreter::Impl::call_predicate(const std::string& module, const std::string& predicate,
                                        const std::vector<std::string>& args) {
  return run_in_frame([&] {
    const int arity = static_cast<int>(args.size());
    term_t arguments = new_term_refs(arity);
    for (int i = 0; i < arity; ++i) {
      if (!PL_unify(arguments + i, text2term(args[static_cast<size_t>(i)]).ref)) {
        raise_resource_error("memory");
      }
    }
    return call_first_solution(lookup_predicate(module, predicate, arity), arguments);
  });
}

bool CInterpreter::Impl::call_goal(const std::string& module, const std::string& predicate,
                                   const std::string& goal) {
  return run_in_frame([&] {
    term_t term = read_term_text(goal);
    return call_first_solution(lookup_predicate(module, predicate, 1), term);
  });
}

bool CInterpreter::Impl::call_goal(const std::string& module, const std::string& predicate,
                                   const std::string& goal, const std::string& name, int arity) {
  return run_in_frame([&] {
    term_t term = read_single_term_text(goal);
    require_goal_shape(term, name, arity, goal);
    return call_first_solution(lookup_predicate(module, predicate, 1), term);
  });
}

bool CInterpreter::Impl::call_with_atom_and_term(const std::string& module,
                                                 const std::string& predicate,
                                                 const std::string& text,
                                                 const std::string& term_text) {
  return run_in_frame([&] {
    term_t arguments = new_term_refs(2);
    put_atom(arguments, text);
    if (!PL_put_term(arguments + 1, read_term_text(term_text))) raise_resource_error("memory");
    return call_first_solution(lookup_predicate(module, predicate, 2), arguments);
  });
}

}  // namespace prolog
