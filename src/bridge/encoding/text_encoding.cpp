/*
 * Holds the process-wide representation flag that the header's inline conversions pass to the
 * engine, and the checks that depend on it. Those conversions reach require_utf8_text only when
 * the flag is not Latin-1; it scans the text once and either returns or throws. The flag is a
 * plain int without a lock, so it has to be set before other threads convert text.
 */
#include "bridge/encoding/text_encoding.h"

#include <prolog/swi_interface.h>

#include "bridge/encoding/utf8_sequence.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace detail {
int g_text_representation = REP_ISO_LATIN_1;
}  // namespace detail

namespace {

// The offset of the first byte of `text` that does not begin a well-formed
// UTF-8 sequence, or `length` when there is none.
std::size_t first_invalid_utf8(const unsigned char* text, std::size_t length) {
  std::size_t i = 0;
  unsigned code;
  std::size_t width;
  while (i < length) {
    if (!read_utf8_sequence(text, length, i, code, width)) return i;
    i += width;
  }
  return length;
}

}  // namespace

void set_host_text_encoding(text_encoding encoding) {
  detail::g_text_representation = encoding == text_encoding::utf8 ? REP_UTF8 : REP_ISO_LATIN_1;
}

bool engine_bytes_are_host_text(const char* bytes, std::size_t length) {
  if (host_text_is_latin1()) return true;
  for (std::size_t i = 0; i < length; ++i) {
    // In UTF-8 a byte from 0x80 up is part of a longer sequence, while the Latin-1 byte 0xE9 is a
    // whole character, so one such byte makes the two texts differ.
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

void detail::require_utf8_text(const char* text, std::size_t length) {
  const std::size_t bad = first_invalid_utf8(reinterpret_cast<const unsigned char*>(text), length);
  if (bad == length) return;
  // The offset counts bytes from 0: for "ab" followed by the byte 0xFF the scan passes 0 and 1,
  // and bad is 2.
  const std::string why = "the host's text is not valid UTF-8 from byte " + std::to_string(bad);
  term_t error = new_term_ref();
  if (!PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2,
                     PL_FUNCTOR_CHARS, "domain_error", 2, PL_CHARS, "utf8_text",
                     PL_INT64, static_cast<int64_t>(bad),
                     PL_FUNCTOR_CHARS, "context", 2, PL_VARIABLE, PL_CHARS, why.c_str())) {
    raise_resource_error("memory");
  }
  throw PlDomainError(PlTerm(error));
}

}  // namespace prolog
