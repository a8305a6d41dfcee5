// Whether the runtime can take a start-up argument as text.

#ifndef PROLOG_SRC_ENGINE_ARGUMENT_ENCODING_H
#define PROLOG_SRC_ENGINE_ARGUMENT_ENCODING_H

#include <string>

namespace prolog {

// True when `argument` is valid multibyte text in the character encoding of
// the locale that the process environment names (LC_ALL, LC_CTYPE, LANG).
//
// SWI-Prolog sets that locale while it starts and turns its start-up
// arguments into text with it; an argument it cannot decode (any byte
// above 0x7F in the C locale, a malformed sequence in a UTF-8 locale) makes
// it print a fatal error and abort the process.
bool runtime_can_decode_argument(const std::string& argument);

}  // namespace prolog

#endif  // PROLOG_SRC_ENGINE_ARGUMENT_ENCODING_H
