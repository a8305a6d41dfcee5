// Scope of the engine's string buffer stack.

#ifndef PROLOG_SRC_BRIDGE_ENCODING_STRING_BUFFER_MARK_H
#define PROLOG_SRC_BRIDGE_ENCODING_STRING_BUFFER_MARK_H

#include <SWI-Prolog.h>

namespace prolog {

// Marks the string buffer stack on construction and releases everything
// pushed since on destruction (PL_STRINGS_MARK / PL_STRINGS_RELEASE). In
// SWI-Prolog 9, BUF_RING is BUF_STACK: every conversion of a number or a
// compound pushes a buffer, and about a million of them without a release
// end the process with "Too many stacked strings".
class StringBufferMark {
 public:
  StringBufferMark() { PL_mark_string_buffers(&mark_); }
  ~StringBufferMark() { PL_release_string_buffers_from_mark(mark_); }

  StringBufferMark(const StringBufferMark&) = delete;
  StringBufferMark& operator=(const StringBufferMark&) = delete;

 private:
  buf_mark_t mark_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_ENCODING_STRING_BUFFER_MARK_H
