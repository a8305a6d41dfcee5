#include "bridge/term_reading.h"

#include <prolog/swi_interface.h>

#include "bridge/engine_errors.h"
#include "bridge/handle_cache.h"
#include "bridge/predicate_call.h"
#include "bridge/text_encoding.h"
#include "bridge/prolog_exception.h"

namespace prolog {

term_t read_term_text(const std::string& text) {
  term_t term = new_term_ref();
  if (!PL_put_term_from_chars(term, kTextRepresentation, text.size(), text.data())) {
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
  if (PL_put_term_from_chars(term, kTextRepresentation, wrapped.size(), wrapped.data()) &&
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

namespace {

// PlException whose term is the string `message`.
[[noreturn]] void raise_message(const std::string& message) {
  term_t term = new_term_ref();
  if (!put_text_string(term, message)) raise_resource_error("memory");
  throw PlException(PlTerm(term));
}

const std::string kSystemModule = "system";
const char kTermString[] = "term_string";

}  // namespace

term_t read_query_text(const std::string& text) {
  try {
    return read_term_text(text);
  } catch (const PlException& error) {
    raise_message(to_prolog_exception(error).what());
  }
}

term_t read_query_text_with_names(const std::string& text, term_t names) {
  // term_string(Term, Text, [variable_names(Names)]): the reader of the C
  // interface gives no names.
  term_t arguments = new_term_refs(3);
  if (!put_text_string(arguments + 1, text) ||
      !PL_unify_term(arguments + 2, PL_LIST, 1, PL_FUNCTOR_CHARS, "variable_names", 1, PL_TERM,
                     names)) {
    raise_resource_error("memory");
  }
  const PredicateHandle term_string =
      cached_predicate(kSystemModule, kTermString, sizeof kTermString - 1, 3);
  RaisedException raised;
  const bool read = call_first_solution(term_string, arguments, raised);
  if (raised) raise_message(raised->what());
  if (!read) raise_message("the goal text cannot be read");
  return arguments;
}

}  // namespace prolog
