#include "query/recorded_exception.h"

#include <prolog/swi_interface.h>

#include "bridge/engine_errors.h"

namespace prolog {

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
  term_t term = new_term_ref();
  if (!record_ || !PL_recorded(static_cast<record_t>(record_.get()), term)) {
    raise_resource_error("memory");
  }
  const PlTerm error(term);
  switch (kind_) {
    case Kind::type:
      throw PlTypeError(error);
    case Kind::domain:
      throw PlDomainError(error);
    case Kind::resource:
      throw PlResourceError(error);
    case Kind::plain:
      break;
  }
  throw PlException(error);
}

}  // namespace prolog
