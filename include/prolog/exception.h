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

/// The kind of a Prolog exception, read from its term: the ISO error
/// classes of error(Formal, Context), the library's goal limits, and the
/// rest.
enum class error_kind {
  instantiation,   ///< error(instantiation_error, _): an argument was unbound.
  type,            ///< error(type_error(Type, Culprit), _).
  domain,          ///< error(domain_error(Domain, Culprit), _).
  existence,       ///< error(existence_error(Kind, What), _): an unknown procedure, a missing file.
  permission,      ///< error(permission_error(Action, Type, Culprit), _).
  representation,  ///< error(representation_error(What), _): beyond a limit of the engine.
  evaluation,      ///< error(evaluation_error(Error), _): arithmetic such as division by zero.
  resource,        ///< error(resource_error(Resource), _): out of stack, memory, ...
  syntax,          ///< error(syntax_error(Message), _).
  time_limit,      ///< time_limit_exceeded: a goal ran past its time limit.
  interrupted,     ///< '$aborted': the call was interrupted (CInterruptHandle).
  system,          ///< error(system_error(Message), _).
  other            ///< Anything else: a program's own term, or the library's own refusal.
};

/// A Prolog exception raised by a goal, carrying the text that Prolog's own
/// message system makes of the exception term (message_to_string/2). The text
/// is copied out of the engine when the exception is made, so it stays valid
/// and unchanged whatever the engine does afterwards.
///
/// Beside the text, kind() tells the kind of error and term() gives the
/// exception term itself, quoted.
///
///   catch (const prolog::exception& error) {
///     if (error.kind() == prolog::error_kind::time_limit) ...
///   }
///
/// Thread-safety: a value; copies may travel between threads.
class PROLOG_EMBED_API exception : public std::runtime_error {
 public:
  /// Makes the message text of `error`'s term on the calling thread's engine.
  ///
  /// Throws: the class interface's exception when the message query itself
  /// raises one.
  explicit exception(const PlException& error);

  /// The kind of error; error_kind::other for an exception the library
  /// raises itself without an exception term (a call out of order, a
  /// thread without an engine).
  ///
  /// Throws: nothing.
  error_kind kind() const noexcept { return kind_; }

  /// The exception term as writeq/1 writes it, such as
  /// error(type_error(integer,abc),context(system:succ/2,_123)); empty for
  /// an exception the library raises itself without one. A character
  /// beyond the host's encoding is written as "?". The exception keeps a
  /// copy of the term in the engine's external form, independent of any
  /// engine, and writes it when asked (writing every exception's term when
  /// it is made would cost a goal's error a third more).
  ///
  /// Throws: prolog::exception on a thread without a Prolog engine (no
  /// CPrologEngine, or the runtime is gone); std::bad_alloc when memory
  /// runs out.
  std::string term() const;

 private:
  friend struct exception_access;
  explicit exception(const std::string& message);
  exception(const std::string& message, error_kind kind, std::string term_record);

  error_kind kind_ = error_kind::other;
  std::string term_record_;  // the term in the engine's external record form
};

}  // namespace prolog

#endif  // PROLOG_EXCEPTION_H
