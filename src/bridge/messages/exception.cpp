/*
 * Copies the message, kind and external record out of an engine exception at construction, so that
 * the C++ exception does not depend on the term reference; the quoted text is made from the record
 * only when asked for.
 */
#include <prolog/exception.h>

#include "bridge/messages/exception_term.h"
#include "bridge/messages/message_text.h"

namespace prolog {

exception::exception(const PlException& error)
    : std::runtime_error(message_text(error.ref)),
      kind_(exception_kind(error.ref)),
      term_record_(exception_record(error.ref)) {}

exception::exception(const std::string& message) : std::runtime_error(message) {}

exception::exception(const std::string& message, error_kind kind, std::string term_record)
    : std::runtime_error(message), kind_(kind), term_record_(std::move(term_record)) {}

std::string exception::term() const { return quoted_record_text(term_record_); }

}  // namespace prolog
