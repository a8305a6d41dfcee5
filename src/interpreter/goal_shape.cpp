#include "interpreter/goal_shape.h"

#include "bridge/calls/term_reading.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace {

// `name` read as a term, when it is M:N (a qualified name); 0 otherwise.
term_t qualified_name(const std::string& name) {
  if (name.find(':') == std::string::npos) return 0;
  term_t read = new_term_ref();
  atom_t functor;
  size_t arity;
  if (put_term_from_text(read, name) &&
      PL_get_name_arity(read, &functor, &arity) && arity == 2 &&
      std::string(PL_atom_chars(functor)) == ":") {
    return read;
  }
  PL_clear_exception();
  PL_reset_term_refs(read);
  return 0;
}

bool atom_is_name(atom_t atom, const std::string& name) {
  size_t length = 0;
  const char* chars = PL_atom_nchars(atom, &length);
  if (chars && engine_bytes_are_host_text(chars, length) &&
      name.compare(0, std::string::npos, chars, length) == 0) {
    return true;
  }
  term_t read = new_term_ref();
  atom_t read_atom;
  bool same = put_term_from_text(read, name) &&
              PL_get_atom(read, &read_atom) && read_atom == atom;
  PL_clear_exception();
  PL_reset_term_refs(read);
  return same;
}

bool is_qualification(term_t term, term_t* module, term_t* goal) {
  atom_t functor;
  size_t arity;
  if (!PL_get_name_arity(term, &functor, &arity) || arity != 2 ||
      std::string(PL_atom_chars(functor)) != ":") {
    return false;
  }
  *module = new_term_ref();
  *goal = new_term_ref();
  return PL_get_arg(1, term, *module) && PL_get_arg(2, term, *goal);
}

// The goal inside the qualifications that `name` writes itself (M:N, for
// the goal M:G), with *plain set to N; the goal itself, *plain 0, for a
// name that is not qualified; 0 when the goal lacks the name's
// qualifications. An argument text cannot put a qualification around the
// goal and keep its arity, so only the name's own get this far.
term_t strip_name_qualification(term_t goal, const std::string& name, atom_t* plain) {
  *plain = 0;
  term_t qualified = qualified_name(name);
  if (!qualified) return goal;
  term_t goal_module, goal_rest, name_module, name_rest;
  while (is_qualification(qualified, &name_module, &name_rest)) {
    if (!is_qualification(goal, &goal_module, &goal_rest) ||
        PL_compare(goal_module, name_module) != 0) {
      return 0;
    }
    goal = goal_rest;
    qualified = name_rest;
  }
  return PL_get_atom(qualified, plain) ? goal : 0;
}

bool has_name_and_arity(term_t goal, const std::string& name, atom_t plain, int arity) {
  atom_t functor_name;
  size_t functor_arity;
  return PL_get_name_arity(goal, &functor_name, &functor_arity) &&
         functor_arity == static_cast<size_t>(arity) &&
         (plain ? functor_name == plain : atom_is_name(functor_name, name));
}

// Whether argument k of `goal` is what args[k-1] reads as alone, for every
// argument text. Texts that plainly stay inside their brackets need no
// second reading: commas inside them are not at the argument level, so
// each stands exactly for its own argument.
bool arguments_read_alone(term_t goal, const std::vector<std::string>& args) {
  bool plain = true;
  for (const std::string& arg : args) plain = plain && plainly_bracketed(arg);
  if (plain) return true;
  term_t argument = new_term_ref();
  term_t alone = new_term_ref();
  for (size_t k = 1; k <= args.size(); ++k) {
    const std::string& text = args[k - 1];
    const bool same = PL_get_arg(k, goal, argument) &&
                      put_term_from_text(alone, text) &&
                      terms_are_variants(argument, alone);
    if (!same) {
      PL_clear_exception();
      return false;
    }
  }
  PL_reset_term_refs(argument);
  return true;
}

}  // namespace

void require_goal_shape(term_t goal, const std::string& name,
                        const std::vector<std::string>& args, int arity,
                        const std::string& text) {
  atom_t plain;
  const term_t inner = strip_name_qualification(goal, name, &plain);
  if (inner && has_name_and_arity(inner, name, plain, arity) && arguments_read_alone(inner, args)) {
    return;
  }
  term_t expected = new_term_ref();
  atom_t name_atom = new_text_atom(name);
  const bool built =
      PL_unify_term(expected, PL_FUNCTOR_CHARS, "/", 2, PL_ATOM, name_atom, PL_INT, arity);
  PL_unregister_atom(name_atom);
  if (!built) raise_resource_error("memory");
  raise_goal_text_error(expected, text);
}

}  // namespace prolog
