/*
 * Builds a prolog::exception from a term's kind, record and message, and parks it in a per-thread
 * slot until it is thrown. A RaisedException carries just a flag, so emplace must run before
 * operator->, take or rethrow, which read the slot without testing it.
 */
#include "bridge/messages/prolog_exception.h"

#include <type_traits>

#include "bridge/limits/call_limits.h"
#include "bridge/messages/exception_term.h"
#include "bridge/messages/message_text.h"

namespace prolog {
namespace {

std::optional<exception>& pending_exception() {
  // Being outside the object, the slot can be emptied by const members.
  thread_local std::optional<exception> pending;
  return pending;
}

}  // namespace

exception to_prolog_exception(term_t error) {
  const StopsHeldOff for_the_goal;
  // Kind and copy of the term itself, whatever its message turns out to be.
  const error_kind kind = exception_kind(error);
  std::string term = exception_record(error);
  try {
    return exception_access::with_term(message_text(error), kind, std::move(term));
  } catch (const PlException& obstacle) {
    // Only the message comes from the obstacle; kind and term still describe the original error.
    try {
      return exception_access::with_term(message_text(obstacle.ref), kind, std::move(term));
    } catch (const PlException&) {
    }
  }
  return exception_access::with_term(kNoMessageText, kind, std::move(term));
}

exception to_prolog_exception(const PlException& error) { return to_prolog_exception(error.ref); }

void RaisedException::emplace(exception error) {
  pending_exception() = std::move(error);
  raised_ = true;
}

const exception* RaisedException::operator->() const { return &*pending_exception(); }

static_assert(std::is_nothrow_move_constructible<exception>::value,
              "take() moves the exception out without a chance to throw");

exception RaisedException::take() const noexcept {
  std::optional<exception>& pending = pending_exception();
  exception taken = std::move(*pending);
  // Moving out leaves the optional engaged, so reset empties it; raised_ stays true, hence one
  // take per emplace.
  pending.reset();
  return taken;
}

void RaisedException::rethrow() const {
  std::optional<exception>& pending = pending_exception();
  // The thrown object is moved out of the slot; what stays is empty.
  throw std::move(*pending);
}

}  // namespace prolog
