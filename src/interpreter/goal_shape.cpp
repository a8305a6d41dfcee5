#include "interpreter/goal_shape.h"

#include "bridge/engine_errors.h"
#include "bridge/text_encoding.h"

namespace prolog {
namespace {

bool atom_is_name(atom_t atom, const std::string& name) {
  size_t length = 0;
  const char* chars = PL_atom_nchars(atom, &length);
  if (chars && name.compare(0, std::string::npos, chars, length) == 0) return true;
  term_t read = new_term_ref();
  atom_t read_atom;
  bool same = PL_put_term_from_chars(read, kTextRepresentation, name.size(), name.data()) &&
              PL_get_atom(read, &read_atom) && read_atom == atom;
  PL_clear_exception();
  PL_reset_term_refs(read);
  return same;
}

}  // namespace

void require_goal_shape(term_t goal, const std::string& name, int arity,
                        const std::string& text) {
  atom_t functor_name;
  size_t functor_arity;
  if (PL_get_name_arity(goal, &functor_name, &functor_arity) &&
      functor_arity == static_cast<size_t>(arity) && atom_is_name(functor_name, name)) {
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
