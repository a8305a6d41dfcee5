// Making prolog::exception from a message text the library writes itself,
// or from an exception term's message, kind and record.

#ifndef PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H
#define PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H

#include <prolog/exception.h>

#include <string>

namespace prolog {

// The library's own way to the exception's private constructor: a message
// that no exception term stands for (a thread without an engine, a call
// out of order).
struct exception_access {
  static exception with_message(const std::string& message) { return exception(message); }
  // An exception of a term: its message, its kind and the term in the
  // engine's external record form.
  static exception with_term(const std::string& message, error_kind kind,
                             std::string term_record) {
    return exception(message, kind, std::move(term_record));
  }
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ERRORS_EXCEPTION_ACCESS_H
