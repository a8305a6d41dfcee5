// The text Prolog's message system makes of an exception term.

#ifndef PROLOG_SRC_BRIDGE_MESSAGES_MESSAGE_TEXT_H
#define PROLOG_SRC_BRIDGE_MESSAGES_MESSAGE_TEXT_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// What the message is when message_to_string/2 gives none.
extern const char* const kNoMessageText;

// Runs '$messages':message_to_string(Exception, Text) and returns Text as
// the host's text; where that is Latin-1, a character outside it becomes
// "?". A context that
// names the engine's entry point for calls from C ('$c_call_prolog'/0) is
// left out of the message. The terms it makes
// stay in the calling frame (the frame it opens is closed, not discarded).
// Throws: the interface's exception for an exception the message query
// raises, PlTypeError when the text cannot be converted, PlResourceError
// when the query cannot be opened.
std::string message_text(term_t exception);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_MESSAGES_MESSAGE_TEXT_H
