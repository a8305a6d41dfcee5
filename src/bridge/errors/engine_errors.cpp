/*
 * Turns failures of the engine into C++ exceptions of the interface's classes. The type, domain
 * and representation errors take a reference from new_term_ref, unify it with the error term and
 * throw; when either step fails, raise_resource_error takes over and throws the pending exception,
 * a resource error of its own or, as the last resort, std::bad_alloc. It calls PL_new_term_ref
 * directly, because new_term_ref reports its own failure through it and the two would recurse.
 */
#include "bridge/errors/engine_errors.h"

#include <prolog/swi_interface.h>

#include <cstring>
#include <new>


namespace prolog {

void raise_resource_error(const char* what) {
  if (term_t pending = PL_exception(0)) {
    // Keep the term in a reference of our own before the engine forgets it.
    term_t kept = PL_new_term_ref();
    if (kept && PL_put_term(kept, pending)) {
      PL_clear_exception();
      throw PlResourceError(PlTerm(kept));
    }
    // With no reference to copy into, the term thrown is still the engine's own, so the exception
    // stays pending here.
    throw PlResourceError(PlTerm(pending));
  }
  term_t error = PL_new_term_ref();
  if (error &&
      PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                    PL_FUNCTOR_CHARS, "resource_error", 1, PL_CHARS, what,
                    PL_VARIABLE)) {
    throw PlResourceError(PlTerm(error));
  }
  // The failed attempt to build the term may have left an exception pending; it is cleared so that
  // std::bad_alloc alone reports the failure.
  PL_clear_exception();
  throw std::bad_alloc();
}

void raise_type_error(const char* expected, term_t culprit) {
  term_t error = new_term_ref();
  int built = PL_is_variable(culprit)
                  ? PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                                  PL_CHARS, "instantiation_error", PL_VARIABLE)
                  : PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                                  PL_FUNCTOR_CHARS, "type_error", 2,
                                  PL_CHARS, expected, PL_TERM, culprit,
                                  PL_VARIABLE);
  if (!built) raise_resource_error("memory");
  throw PlTypeError(PlTerm(error));
}

void raise_domain_error(term_t expected, term_t culprit) {
  term_t error = new_term_ref();
  if (!PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                     PL_FUNCTOR_CHARS, "domain_error", 2,
                     PL_TERM, expected, PL_TERM, culprit,
                     PL_VARIABLE)) {
    raise_resource_error("memory");
  }
  throw PlDomainError(PlTerm(error));
}

void raise_representation_error(const char* what) {
  term_t error = new_term_ref();
  if (!PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                     PL_FUNCTOR_CHARS, "representation_error", 1, PL_CHARS, what,
                     PL_VARIABLE)) {
    raise_resource_error("memory");
  }
  throw PlException(PlTerm(error));
}

void raise_termv_domain_error(int size, int index) {
  // The interface offers this class only with a constructor that builds its
  // own term; it takes term references, so make sure they can be had.
  term_t probe = new_term_refs(8);
  // Only the room for eight references is being tested, so they are given back at once;
  // new_term_refs has already thrown if they could not be had.
  PL_reset_term_refs(probe);
  // The class takes the index unsigned and writes it back as a long, so a
  // negative index arrives as itself.
  throw PlTermvDomainError(static_cast<size_t>(size), static_cast<size_t>(index));
}

void raise_pending_exception() {
  if (term_t pending = PL_exception(0)) {
    term_t kept = PL_new_term_ref();
    if (kept && PL_put_term(kept, pending)) {
      PL_clear_exception();
      raise_goal_exception(kept);
    }
  }
  // Reached with nothing pending, or when the pending term could not be copied; in the second case
  // it is still pending and is thrown as PlResourceError, whatever its kind.
  raise_resource_error("memory");
}

term_t new_term_ref() {
  term_t ref = PL_new_term_ref();
  if (!ref) raise_resource_error("term_references");
  return ref;
}

term_t new_term_refs(int count) {
  term_t refs = PL_new_term_refs(count);
  if (!refs) raise_resource_error("term_references");
  return refs;
}

void raise_goal_exception(term_t exception) {
  term_t kind = PL_new_term_ref();
  atom_t name;
  size_t arity;
  // For error(type_error(integer, a), _) the first argument is type_error(integer, a), and its
  // name picks PlTypeError. The name of the outer term is not looked at.
  // error(instantiation_error, _) matches none of the three names and ends as PlException.
  if (kind && PL_get_arg(1, exception, kind) && PL_get_name_arity(kind, &name, &arity)) {
    const char* text = PL_atom_chars(name);
    if (std::strcmp(text, "type_error") == 0) throw PlTypeError(PlTerm(exception));
    if (std::strcmp(text, "domain_error") == 0) throw PlDomainError(PlTerm(exception));
    if (std::strcmp(text, "resource_error") == 0) throw PlResourceError(PlTerm(exception));
  }
  throw PlException(PlTerm(exception));
}

}  // namespace prolog
