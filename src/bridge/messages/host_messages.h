// The host's message handler, and the reasons the library reports for an
// operation that returns false.

#ifndef PROLOG_SRC_BRIDGE_MESSAGES_HOST_MESSAGES_H
#define PROLOG_SRC_BRIDGE_MESSAGES_HOST_MESSAGES_H

#include <prolog/messages.h>

#include <string>

namespace prolog {

// Whether a host handler is set now.
bool host_handles_messages();

// Hands `text` to the host's handler on the calling thread. False when no
// handler is set or the handler threw (the exception is dropped): the
// caller then prints the message itself.
bool deliver_host_message(message_kind kind, const std::string& text);

// Reports why an operation returns false, as an error message of the
// engine's (print_message/2), so that it reaches the host's handler, a
// program's message_hook/3, or standard error as any other error does:
//   <operation>: <what> "<file>" <reason>
// for example
//   consult: the package "/srv/app/rules.biq" does not exist
// Needs the calling thread's engine; without one, or when the engine
// cannot print, the text goes to the handler or to standard error
// directly. Never throws.
void report_false(const char* operation, const char* what, const std::string& file,
                  const std::string& reason);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_MESSAGES_HOST_MESSAGES_H
