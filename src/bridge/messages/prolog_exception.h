// Turning the interface's exceptions into prolog::exception.

#ifndef PROLOG_SRC_BRIDGE_MESSAGES_PROLOG_EXCEPTION_H
#define PROLOG_SRC_BRIDGE_MESSAGES_PROLOG_EXCEPTION_H

#include <prolog/exception.h>

#include <optional>
#include <string>

#include "bridge/errors/exception_access.h"

namespace prolog {

// The prolog::exception for `error`, made while its term is readable. When
// the message of `error` cannot be made, the message of the exception that
// stood in the way is used, and when not even that can be made, the message
// system's fixed text for a message it cannot generate; so the result is
// always a prolog::exception and no interface exception leaves.
exception to_prolog_exception(const PlException& error);
// The same for an exception term.
exception to_prolog_exception(term_t error);

// A goal's exception, made while its term is readable and held until the
// frame that held the term is gone; throwing it only then, near the host,
// leaves few frames to unwind. The exception itself is kept in a slot of
// the thread's own, so that this object has nothing to destroy and the
// frames it lives in need no clean-up while the exception passes.
// Thread-safety: one at a time a thread (a later emplace replaces what an
// earlier one held).
class RaisedException {
 public:
  RaisedException() = default;
  RaisedException(const RaisedException&) = delete;
  RaisedException& operator=(const RaisedException&) = delete;

  explicit operator bool() const { return raised_; }
  void emplace(exception error);
  // REQUIRES: an exception was emplaced.
  const exception* operator->() const;
  // Throws the exception emplaced. REQUIRES: one was.
  [[noreturn]] void rethrow() const;
  // The exception emplaced, moved out of the thread's slot, for the caller
  // to throw from its own frame: `throw raised.take();`. The frames between
  // that caller and the one that catches it are all the unwinder walks.
  // It cannot throw, so that the thrower's frame has nothing to clean up
  // and the unwinder passes it without consulting its handler tables.
  // REQUIRES: one was emplaced.
  exception take() const noexcept;

 private:
  bool raised_ = false;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_MESSAGES_PROLOG_EXCEPTION_H
