// The one place that says how host text and engine text correspond.

#ifndef PROLOG_SRC_BRIDGE_TEXT_ENCODING_H
#define PROLOG_SRC_BRIDGE_TEXT_ENCODING_H

#include <SWI-Prolog.h>

#include <cstddef>
#include <string>

namespace prolog {

// Host texts are 8-bit ISO Latin-1: every atom, term and text conversion of
// the bridge passes this representation flag to the engine.
constexpr int kTextRepresentation = REP_ISO_LATIN_1;

// A new atom named by the whole of `text` (NULs included), registered: the
// caller owns one reference. 0 when the engine cannot make it (an exception
// is then pending).
inline atom_t new_text_atom(const char* text, std::size_t length) {
  if constexpr (kTextRepresentation == REP_ISO_LATIN_1) return PL_new_atom_nchars(length, text);
  return PL_new_atom_mbchars(kTextRepresentation, length, text);
}
inline atom_t new_text_atom(const std::string& text) {
  return new_text_atom(text.data(), text.size());
}

// Makes `term` the atom named by the whole of `text`. False when the engine
// cannot (an exception is then pending).
inline bool put_text_atom(term_t term, const char* text, std::size_t length) {
  if constexpr (kTextRepresentation == REP_ISO_LATIN_1) {
    return PL_put_atom_nchars(term, length, text);
  }
  return PL_put_chars(term, PL_ATOM | kTextRepresentation, length, text);
}

// Makes `term` the string of the whole of `text`. False when the engine
// cannot (an exception is then pending).
inline bool put_text_string(term_t term, const std::string& text) {
  return PL_put_chars(term, PL_STRING | kTextRepresentation, text.size(), text.data());
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_TEXT_ENCODING_H
