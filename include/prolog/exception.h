/// @file
/// The library's error type for Prolog exceptions.

#ifndef PROLOG_EXCEPTION_H
#define PROLOG_EXCEPTION_H

#include <stdexcept>
#include <string>

#include <prolog/export.h>
#include <prolog/swi_interface.h>

namespace prolog {

struct exception_access;

/// A Prolog exception raised by a goal, carrying the text that Prolog's own
/// message system makes of the exception term (message_to_string/2). The text
/// is copied out of the engine when the exception is made, so it stays valid
/// and unchanged whatever the engine does afterwards.
///
/// Thread-safety: a value; copies may travel between threads.
class PROLOG_EMBED_API exception : public std::runtime_error {
 public:
  /// Makes the message text of `error`'s term on the calling thread's engine.
  ///
  /// Throws: the class interface's exception when the message query itself
  /// raises one.
  explicit exception(const PlException& error);

 private:
  friend struct exception_access;
  explicit exception(const std::string& message);
};

}  // namespace prolog

#endif  // PROLOG_EXCEPTION_H
