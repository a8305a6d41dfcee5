#include "bridge/messages/prolog_exception.h"

#include "bridge/messages/message_text.h"

namespace prolog {
namespace {

std::optional<exception>& pending_exception() {
  thread_local std::optional<exception> pending;
  return pending;
}

}  // namespace

exception to_prolog_exception(term_t error) {
  try {
    return exception_access::with_message(message_text(error));
  } catch (const PlException& obstacle) {
    try {
      return exception_access::with_message(message_text(obstacle.ref));
    } catch (const PlException&) {
    }
  }
  return exception_access::with_message(kNoMessageText);
}

exception to_prolog_exception(const PlException& error) { return to_prolog_exception(error.ref); }

void RaisedException::emplace(exception error) {
  pending_exception() = std::move(error);
  raised_ = true;
}

const exception* RaisedException::operator->() const { return &*pending_exception(); }

void RaisedException::rethrow() const {
  std::optional<exception>& pending = pending_exception();
  // The thrown object is moved out of the slot; what stays is empty.
  throw std::move(*pending);
}

}  // namespace prolog
