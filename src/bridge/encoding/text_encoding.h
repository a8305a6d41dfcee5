// The one place that says how host text and engine text correspond.

#ifndef PROLOG_SRC_BRIDGE_ENCODING_TEXT_ENCODING_H
#define PROLOG_SRC_BRIDGE_ENCODING_TEXT_ENCODING_H

#include <SWI-Prolog.h>

#include <prolog/text_encoding.h>

#include <cstddef>
#include <string>

namespace prolog {

// Host texts are ISO Latin-1 (the default) or UTF-8, chosen for the process
// before the runtime starts; every atom, term and text conversion of the
// bridge passes the representation flag of that encoding to the engine.
namespace detail {
extern int g_text_representation;  // written only before the runtime starts
// require_host_text for UTF-8 host texts.
void require_utf8_text(const char* text, std::size_t length);
}  // namespace detail

inline int text_representation() { return detail::g_text_representation; }
inline bool host_text_is_latin1() { return text_representation() == REP_ISO_LATIN_1; }

// Chooses the encoding; called by the start-up alone, before the runtime runs.
void set_host_text_encoding(text_encoding encoding);

// Whether the engine's 8-bit text of an atom (Latin-1 bytes) is also the
// host's text of it: always in Latin-1, for ASCII alone in UTF-8.
bool engine_bytes_are_host_text(const char* bytes, std::size_t length);

// Returns when `text` is a valid host text; for UTF-8 one without malformed
// or overlong sequences, surrogates or code points beyond U+10FFFF. Else
// throws PlDomainError error(domain_error(utf8_text, Offset), context(_, Why))
// with the offset of the first bad byte; the text itself, not being text,
// is not put into the error.
inline void require_host_text(const char* text, std::size_t length) {
  if (!host_text_is_latin1()) detail::require_utf8_text(text, length);
}
inline void require_host_text(const std::string& text) {
  require_host_text(text.data(), text.size());
}

// A new atom named by the whole of `text` (NULs included), registered: the
// caller owns one reference. 0 when the engine cannot make it (an exception
// is then pending).
// Throws: as require_host_text.
inline atom_t new_text_atom(const char* text, std::size_t length) {
  if (host_text_is_latin1()) return PL_new_atom_nchars(length, text);
  require_host_text(text, length);
  return PL_new_atom_mbchars(REP_UTF8, length, text);
}
inline atom_t new_text_atom(const std::string& text) {
  return new_text_atom(text.data(), text.size());
}

// Makes `term` the atom named by the whole of `text`. False when the engine
// cannot (an exception is then pending).
// Throws: as require_host_text.
inline bool put_text_atom(term_t term, const char* text, std::size_t length) {
  if (host_text_is_latin1()) return PL_put_atom_nchars(term, length, text);
  require_host_text(text, length);
  return PL_put_chars(term, PL_ATOM | REP_UTF8, length, text);
}

// Makes `term` the string of the whole of `text`. False when the engine
// cannot (an exception is then pending).
// Throws: as require_host_text.
inline bool put_text_string(term_t term, const std::string& text) {
  require_host_text(text);
  return PL_put_chars(term, PL_STRING | text_representation(), text.size(), text.data());
}

// PL_put_term_from_chars for a host text: false with the syntax error in
// `term` (or pending) when it cannot be read.
// Throws: as require_host_text.
inline bool put_term_from_text(term_t term, const char* text, std::size_t length) {
  require_host_text(text, length);
  return PL_put_term_from_chars(term, text_representation(), length, text);
}
inline bool put_term_from_text(term_t term, const std::string& text) {
  return put_term_from_text(term, text.data(), text.size());
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ENCODING_TEXT_ENCODING_H
