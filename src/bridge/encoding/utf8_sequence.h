// Reading one UTF-8 sequence.

#ifndef PROLOG_SRC_BRIDGE_ENCODING_UTF8_SEQUENCE_H
#define PROLOG_SRC_BRIDGE_ENCODING_UTF8_SEQUENCE_H

#include <cstddef>

namespace prolog {

// Reads the UTF-8 sequence that starts at text[at]: true, with its code
// point in `code` and its length in `width`, for a well-formed one; false
// for a continuation byte where a sequence should start, an overlong lead
// (C0, C1) or one beyond F4, a sequence cut short, an overlong form, a
// surrogate or a code point beyond U+10FFFF.
// REQUIRES: at < length.
inline bool read_utf8_sequence(const unsigned char* text, std::size_t length, std::size_t at,
                               unsigned& code, std::size_t& width) {
  const unsigned char lead = text[at];
  if (lead < 0x80) {
    code = lead;
    width = 1;
    return true;
  }
  if (lead >= 0xC2 && lead <= 0xDF) {
    width = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    width = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    width = 4;
    code = lead & 0x07u;
  } else {
    return false;
  }
  if (width > length - at) return false;
  for (std::size_t k = 1; k < width; ++k) {
    if ((text[at + k] & 0xC0) != 0x80) return false;
    code = (code << 6) | (text[at + k] & 0x3Fu);
  }
  const bool overlong = (width == 3 && code < 0x800) || (width == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  return !overlong && !surrogate && code <= 0x10FFFF;
}

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ENCODING_UTF8_SEQUENCE_H
