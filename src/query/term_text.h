// The text of a solution term.

#ifndef PROLOG_SRC_QUERY_TERM_TEXT_H
#define PROLOG_SRC_QUERY_TERM_TEXT_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// The text of `term`: atoms, strings and numbers as their text, any other
// term as write/1 prints it; but a compound whose written text holds no
// "[" gives the texts of its non-compound leaves, depth-first and left to
// right, joined by "," (unless they are all empty). The leaves are walked
// with an explicit stack, never by recursion, and the term references the
// walk makes are released before returning.
// Throws: PlTypeError ("text") when a text has no host text (Latin-1);
// PlResourceError when the engine runs out of term references.
std::string term_text(term_t term);

// Throws PlTypeError error(type_error(text, Culprit), _) for a term that
// has no text in the host's encoding (Latin-1: only UTF-8 has every
// character). The culprit is the term's text with "?" for each character
// beyond Latin-1: the message the host reads is Latin-1 text too, and could
// not be made of the term itself.
[[noreturn]] void raise_no_host_text(term_t term);

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_TERM_TEXT_H
