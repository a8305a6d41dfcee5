/*
 * Refuses names with an embedded NUL and converts the rest to the system's form through a
 * temporary atom.
 */
#include "bridge/calls/file_names.h"

#include <SWI-Prolog.h>

#include <algorithm>

#include "bridge/encoding/text_encoding.h"
#include "bridge/handles/frame_guard.h"
#include "bridge/messages/prolog_exception.h"

namespace prolog {

void require_file_name(const std::string& file) {
  if (file.find('\0') == std::string::npos) return;
  std::string shown;
  for (const char c : file) {
    if (c == '\0') {
      // Written as a backslash and a zero, because a raw NUL would end the message early for a
      // reader of what().
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  throw exception_access::with_message("the file name \"" + shown +
                                       "\" holds a NUL character and names no file");
}

std::string system_file_name(const std::string& file) {
  if (std::all_of(file.begin(), file.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return file;
  }
  const CFrameGuard frame;
  const term_t name = PL_new_term_ref();
  char* system_name = nullptr;
  if (name && put_text_atom(name, file.data(), file.size()) && PL_get_file_name(name, &system_name, 0)) {
    // The characters are copied into the returned string before the frame closes.
    return system_name;
  }
  // A failed conversion may leave an exception pending, which would otherwise surface in a later
  // call.
  PL_clear_exception();
  return file;
}

}  // namespace prolog
