#include "bridge/text_conversion.h"

#include "bridge/string_buffer_mark.h"
#include "bridge/text_encoding.h"

namespace prolog {
namespace {

// Appends the code points of UTF-8 `bytes` as Latin-1, "?" for those above
// 0xFF. The engine produced the bytes, so they are well formed.
void append_utf8_as_latin1(const char* bytes, size_t length, std::string& text) {
  for (size_t i = 0; i < length;) {
    unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t width = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + width > length) width = length - i;
    if (width == 1) {
      text += static_cast<char>(lead);
    } else if (width == 2 && lead < 0xC4) {
      unsigned code = ((lead & 0x1Fu) << 6) | (static_cast<unsigned char>(bytes[i + 1]) & 0x3Fu);
      text += static_cast<char>(code);
    } else {
      text += '?';
    }
    i += width;
  }
}

}  // namespace

bool get_latin1_text(term_t term, unsigned flags, std::string& text) {
  StringBufferMark mark;
  size_t length = 0;
  char* chars = nullptr;
  if (!PL_get_nchars(term, &length, &chars, flags | text_representation())) return false;
  text.assign(chars, length);
  return true;
}

bool get_plain_atom_chars(term_t term, const char*& chars, size_t& length) {
  // The engine keeps a non-wide atom's text as Latin-1 bytes, which is the
  // host's text only while the host's text is Latin-1.
  if (!host_text_is_latin1()) return false;
  atom_t atom;
  if (!PL_get_atom(term, &atom)) return false;
  PL_blob_t* type = nullptr;
  const void* data = PL_blob_data(atom, &length, &type);
  if (!data || !type || (type->flags & PL_BLOB_TEXT) == 0 || (type->flags & PL_BLOB_WCHAR) != 0) {
    return false;
  }
  chars = static_cast<const char*>(data);
  return true;
}

bool get_latin1_text_lossy(term_t term, unsigned flags, std::string& text) {
  if (get_latin1_text(term, flags, text)) return true;
  StringBufferMark mark;
  size_t length = 0;
  char* chars = nullptr;
  if (!PL_get_nchars(term, &length, &chars, flags | REP_UTF8)) return false;
  std::string converted;
  append_utf8_as_latin1(chars, length, converted);
  text.swap(converted);
  return true;
}

}  // namespace prolog
