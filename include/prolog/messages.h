/// @file
/// Routing the messages the Prolog engine prints into the host's own log.
///
/// @code
///   prolog::set_message_handler([](prolog::message_kind kind, const std::string& text) {
///     log(kind == prolog::message_kind::error ? "error" : "prolog", text);
///   });
///   ...
///   prolog::set_message_handler({});   // back to standard error
/// @endcode

#ifndef PROLOG_MESSAGES_H
#define PROLOG_MESSAGES_H

#include <functional>
#include <string>

#include <prolog/export.h>

namespace prolog {

/// The kind of a message the engine prints.
enum class message_kind {
  error,         ///< An error: a directive that raised, a file that cannot be loaded.
  warning,       ///< A warning: singleton variables, a redefined predicate.
  informational  ///< Anything else the engine prints: progress, debug output.
};

/// What receives the engine's messages: the kind and the text the engine
/// would have printed, prefixes ("ERROR: ", "Warning: ", the file and line
/// of a load) and line breaks inside included, without the final line
/// break.
using message_handler = std::function<void(message_kind kind, const std::string& text)>;

/// Sends every message the engine would print to `handler` instead of
/// standard error: load warnings, print_message/2 of programs, errors of
/// directives, and the reasons the library gives for an operation that
/// returns false. The handler runs on the thread that printed the message,
/// Prolog's own threads included, so it may run on several threads at
/// once. Messages the engine keeps silent (print_message(silent, _), and
/// informational ones while the engine's verbose flag is silent, as it is
/// in the default state) stay silent. A handler that throws loses nothing:
/// the exception is dropped and that message goes to standard error as
/// without a handler. An empty function restores the default, standard
/// error. The runtime need not be running.
///
/// The handler must not call back into the library on the thread it runs
/// on while the engine is printing: a message can come from inside any
/// call.
///
/// Thread-safety: may be called from any thread at any time; a message
/// being delivered when the handler is replaced still goes to the handler
/// it started with.
///
/// Throws: std::bad_alloc when memory runs out; nothing else.
PROLOG_EMBED_API void set_message_handler(message_handler handler);

}  // namespace prolog

#endif  // PROLOG_MESSAGES_H
