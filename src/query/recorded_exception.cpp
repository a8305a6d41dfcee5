#include "query/recorded_exception.h"

#include <prolog/swi_interface.h>

#include "bridge/calls/term_reading.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace {

// The reference the last rethrown term of this thread was put in, and a
// record of that term.
thread_local term_t t_last_reference = 0;
thread_local record_t t_last_term = nullptr;

// A reference of the calling frame for a rethrown term. A host that makes
// failing queries outside any frame of its own would otherwise keep one
// more reference and term for each until the thread ends: the last one's
// reference is used again while nothing has been made after it and it
// still holds the term put there.
term_t reference_for_rethrow() {
  term_t fresh = new_term_ref();
  if (t_last_reference && fresh == t_last_reference + 1 && t_last_term &&
      PL_recorded(t_last_term, fresh) && terms_are_variants(fresh, t_last_reference)) {
    PL_reset_term_refs(fresh);
    return t_last_reference;
  }
  t_last_reference = fresh;
  return fresh;
}

// Erases the thread's record when its engine goes (PL_thread_at_exit).
void forget_rethrown(void*) {
  if (t_last_term) PL_erase(t_last_term);
  t_last_term = nullptr;
  t_last_reference = 0;
}

void remember_rethrown(term_t term) {
  if (t_last_term) {
    PL_erase(t_last_term);
  } else {
    PL_thread_at_exit(forget_rethrown, nullptr, FALSE);
  }
  t_last_term = PL_record(term);
}

// Throws `error` made on `term`. The interface's exception classes make a
// term reference of their own before they take the one they are given;
// that one is released again, so the term's reference is the last one.
template <typename Error>
[[noreturn]] void throw_on(term_t term) {
  Error error{PlTerm(term)};
  PL_reset_term_refs(term + 1);
  throw error;
}

}  // namespace

RecordedException::RecordedException(Kind kind, term_t term)
    : kind_(kind),
      record_(PL_record(term), [](void* record) {
        if (record) PL_erase(static_cast<record_t>(record));
      }) {}

void RecordedException::record_current() {
  try {
    throw;
  } catch (const PlTypeError& error) {
    throw RecordedException(Kind::type, error.ref);
  } catch (const PlDomainError& error) {
    throw RecordedException(Kind::domain, error.ref);
  } catch (const PlResourceError& error) {
    throw RecordedException(Kind::resource, error.ref);
  } catch (const PlException& error) {
    throw RecordedException(Kind::plain, error.ref);
  }
}

void RecordedException::rethrow() const {
  term_t term = reference_for_rethrow();
  if (!record_ || !PL_recorded(static_cast<record_t>(record_.get()), term)) {
    raise_resource_error("memory");
  }
  remember_rethrown(term);
  switch (kind_) {
    case Kind::type:
      throw_on<PlTypeError>(term);
    case Kind::domain:
      throw_on<PlDomainError>(term);
    case Kind::resource:
      throw_on<PlResourceError>(term);
    case Kind::plain:
      break;
  }
  throw_on<PlException>(term);
}

}  // namespace prolog
