#include "interpreter/goal_runner.h"

#include <prolog/text.h>

#include "interpreter/engine_errors.h"
#include "interpreter/frame_guard.h"
#include "interpreter/goal_shape.h"
#include "interpreter/predicate_call.h"
#include "interpreter/prolog_exception.h"

namespace prolog {
namespace {

// Runs `body` inside a frame of its own and turns every interface exception
// into prolog::exception while the frame, and so the exception's term, is
// still there.
template <typename Body>
bool run_in_frame(Body body) {
  try {
    CFrameGuard frame;
    try {
      return body();
    } catch (const PlException& error) {
      throw to_prolog_exception(error);
    }
  } catch (const PlException& error) {
    // Only opening the frame itself can get here.
    throw to_prolog_exception(error);
  }
}

void put_atom(term_t term, const std::string& text) {
  if (!PL_put_atom_nchars(term, text.size(), text.data())) raise_resource_error("memory");
}

}  // namespace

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

term_t read_term_text(const std::string& text) {
  term_t term = new_term_ref();
  if (!PL_put_term_from_chars(term, REP_ISO_LATIN_1, text.size(), text.data())) {
    // The reader leaves its syntax error in the term, or pending.
    if (term_t pending = PL_exception(0)) {
      if (PL_put_term(term, pending)) PL_clear_exception();
    }
    throw PlException(PlTerm(term));
  }
  return term;
}

term_t read_single_term_text(const std::string& text) {
  // Inside parentheses a full stop ends nothing, so a text of two terms is
  // a syntax error here; the doubled parentheses admit operators of any
  // priority, so a text of one term reads as it would alone.
  const std::string wrapped = "'$single'((" + text + "\n))";
  term_t term = new_term_ref();
  term_t argument = new_term_ref();
  if (PL_put_term_from_chars(term, REP_ISO_LATIN_1, wrapped.size(), wrapped.data()) &&
      PL_get_arg(1, term, argument)) {
    return argument;
  }
  PL_clear_exception();
  // The text alone gives the syntax error in the host's own terms, or, when
  // it reads, shows that it holds more than one term.
  PL_reset_term_refs(term);
  read_term_text(text);
  term_t expected = new_term_ref();
  if (!PL_put_atom_chars(expected, "single_term")) raise_resource_error("memory");
  raise_goal_text_error(expected, text);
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

bool CInterpreter::Impl::call_with_atom(const std::string& module, const std::string& predicate,
                                        const std::string& text) {
  return run_in_frame([&] {
    term_t argument = new_term_ref();
    put_atom(argument, text);
    return call_first_solution(lookup_predicate(module, predicate, 1), argument);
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
