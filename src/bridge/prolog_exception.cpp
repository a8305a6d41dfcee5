#include "bridge/prolog_exception.h"

#include "bridge/message_text.h"

namespace prolog {

exception to_prolog_exception(const PlException& error) {
  try {
    return exception(error);
  } catch (const PlException& obstacle) {
    try {
      return exception(obstacle);
    } catch (const PlException&) {
    }
  }
  return exception_access::with_message(kNoMessageText);
}

}  // namespace prolog
