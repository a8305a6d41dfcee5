// Reading a term's text out of the engine.

#ifndef PROLOG_SRC_BRIDGE_ENCODING_TEXT_CONVERSION_H
#define PROLOG_SRC_BRIDGE_ENCODING_TEXT_CONVERSION_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// Conversion flags for message texts: atoms, strings, integers and floats
// as their text, any other term as write/1 prints it.
constexpr unsigned kMessageTextFlags =
    CVT_ATOM | CVT_STRING | CVT_INTEGER | CVT_FLOAT | CVT_WRITE | BUF_RING;
// Conversion flags for solution terms: every atomic term as its text, any
// other term as write/1 prints it.
constexpr unsigned kTermTextFlags = CVT_ATOMIC | CVT_WRITE | BUF_RING;
// Conversion flags for a term's quoted text: every term as writeq/1 writes
// it.
constexpr unsigned kQuotedTextFlags = CVT_WRITEQ | BUF_RING;

// Converts `term` with `flags` to the host's text (ISO Latin-1, or UTF-8 in
// a runtime started in UTF-8) and copies the whole text, embedded NULs
// included, into `text`. The engine's string buffers used by
// the conversion are released before returning. False when the term cannot
// be converted, `text` is then unchanged.
bool get_host_text(term_t term, unsigned flags, std::string& text);

// When `term` is an atom that the engine holds as 8-bit text (not a blob,
// not a wide atom) and the host's text is Latin-1, points `chars` and
// `length` at its text, which lives as long as the atom, and returns true.
// Uses no string buffer, so it needs no mark; false otherwise.
bool get_plain_atom_chars(term_t term, const char*& chars, size_t& length);

// As get_host_text, but where the host's text is Latin-1 a character
// outside it becomes "?" instead of failing the conversion (UTF-8 text has
// every character).
bool get_host_text_lossy(term_t term, unsigned flags, std::string& text);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ENCODING_TEXT_CONVERSION_H
