/*
 * Rejects a file name with an embedded NUL, writing each NUL as a backslash and a zero so that the
 * message shows the whole name.
 */
#include "bridge/file_names.h"

#include "bridge/prolog_exception.h"

namespace prolog {

void require_file_name(const std::string& file) {
  if (file.find('\0') == std::string::npos) return;
  std::string shown;
  for (const char c : file) {
    if (c == '\0') {
      shown += "\\0";
    } else {
      shown += c;
    }
  }
  throw exception_access::with_message("the file name \"" + shown +
                                       "\" holds a NUL character and names no file");
}

}  // namespace prolog
