#include "bridge/encoding/text_conversion.h"

#include "bridge/encoding/string_buffer_mark.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/encoding/utf8_sequence.h"

namespace prolog {
namespace {

// Appends the code points of UTF-8 `bytes` as Latin-1, "?" for those above
// 0xFF. The engine produced the bytes, so they are well formed; a byte that
// is not becomes "?" as well.
void append_utf8_as_latin1(const char* bytes, size_t length, std::string& text) {
  const auto* units = reinterpret_cast<const unsigned char*>(bytes);
  unsigned code;
  std::size_t width;
  for (size_t i = 0; i < length; i += width) {
    if (!read_utf8_sequence(units, length, i, code, width)) {
      code = '?';
      width = 1;
    }
    text += code <= 0xFF ? static_cast<char>(code) : '?';
  }
}

}  // namespace

bool get_host_text(term_t term, unsigned flags, std::string& text) {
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

bool get_host_text_lossy(term_t term, unsigned flags, std::string& text) {
  if (get_host_text(term, flags, text)) return true;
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
