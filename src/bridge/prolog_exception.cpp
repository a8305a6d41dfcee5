/*
 * Turns an exception term into a prolog::exception built from text alone, trying at most two
 * message queries before the fixed fallback.
 */
#include "bridge/prolog_exception.h"

#include "bridge/message_text.h"

namespace prolog {

exception to_prolog_exception(term_t error) {
  try {
    return exception_access::with_message(message_text(error));
  } catch (const PlException& obstacle) {
    try {
      return exception_access::with_message(message_text(obstacle.ref));
    } catch (const PlException&) {
    }
  }
  // Reached only after both queries threw PlException.
  return exception_access::with_message(kNoMessageText);
}

exception to_prolog_exception(const PlException& error) { return to_prolog_exception(error.ref); }

}  // namespace prolog
