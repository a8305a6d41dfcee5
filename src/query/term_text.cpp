#include "query/term_text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bridge/encoding/string_buffer_mark.h"
#include "bridge/encoding/text_conversion.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace {

bool holds_bracket(const char* text, size_t length) {
  return std::memchr(text, '[', length) != nullptr;
}

// Appends the text of the atomic or variable term `term` to `text`: an
// atom's name and a 64-bit integer's digits straight from the term, any
// other term through the engine's conversion, whose string buffer the
// caller's StringBufferMark releases. False when the term has no host text
// (`text` may then hold part of it).
bool append_leaf_text(term_t term, std::string& text) {
  const char* chars;
  size_t length;
  if (get_plain_atom_chars(term, chars, length)) {
    text.append(chars, length);
    return true;
  }
  std::int64_t value;
  if (PL_get_int64(term, &value)) {
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return true;
  }
  char* converted = nullptr;
  if (!PL_get_nchars(term, &length, &converted, kTermTextFlags | text_representation())) {
    return false;
  }
  text.append(converted, length);
  return true;
}

// The leaf texts of a compound, depth-first and left to right, joined by
// ",". Sets `bracketed` when write/1 would put a "[" in the compound's text:
// a list cell or [] anywhere in it, or a "[" in a functor name or a leaf's
// text. The walk then stops, since the written text is the answer.
// Returns false when a leaf has no host text.
// REQUIRES: a StringBufferMark in the caller's scope.
bool leaf_texts(term_t compound, std::string& leaves, bool& bracketed) {
  std::vector<term_t> stack{compound};
  while (!stack.empty()) {
    const term_t top = stack.back();
    stack.pop_back();
    atom_t name;
    size_t arity;
    if (PL_get_compound_name_arity(top, &name, &arity)) {
      size_t length = 0;
      const char* chars = PL_atom_nchars(name, &length);
      if (!chars || holds_bracket(chars, length)) {
        bracketed = true;  // a list cell, or a name the written text shows
        return true;
      }
      // Last argument first, so that the first one ends on top.
      for (size_t k = arity; k >= 1; --k) {
        term_t argument = new_term_ref();
        if (!PL_get_arg(k, top, argument)) raise_resource_error("memory");
        stack.push_back(argument);
      }
    } else {
      if (!leaves.empty()) leaves += ',';
      const size_t start = leaves.size();
      if (!append_leaf_text(top, leaves)) return false;
      if (holds_bracket(leaves.data() + start, leaves.size() - start)) {
        bracketed = true;
        return true;
      }
    }
  }
  return true;
}

}  // namespace

[[noreturn]] void raise_no_host_text(term_t term) {
  // The engine raised an error of its own while writing the term (a term
  // nested too deeply for its writer exceeds the C stack): that error is
  // the answer, and writing the term again for a message would fail alike.
  if (PL_exception(0)) raise_pending_exception();
  std::string shown;
  term_t culprit = new_term_ref();
  if (!get_host_text_lossy(term, kTermTextFlags, shown) ||
      !put_text_atom(culprit, shown.data(), shown.size())) {
    PL_clear_exception();
    raise_type_error("text", term);
  }
  raise_type_error("text", culprit);
}

std::string term_text(term_t term) {
  const char* chars;
  size_t length;
  if (get_plain_atom_chars(term, chars, length)) return std::string(chars, length);
  std::int64_t value;
  if (PL_get_int64(term, &value)) {
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  // One mark for all the conversions the text takes.
  StringBufferMark mark;
  std::string text;
  if (!PL_is_compound(term)) {
    if (!append_leaf_text(term, text)) raise_no_host_text(term);
    return text;
  }
  // Everything made from here on is released on success; on failure it
  // stays for the exception to refer to, until the caller's frame ends.
  const term_t refs = new_term_ref();
  // The leaves are looked at before the written text is made: most
  // compounds come back as their leaves, and then write/1 need not run. A
  // cyclic term has no finite set of leaves; its written text stands.
  if (PL_is_acyclic(term)) {
    bool bracketed = false;
    if (!leaf_texts(term, text, bracketed)) raise_no_host_text(term);
    if (!bracketed && !text.empty()) {
      PL_reset_term_refs(refs);
      return text;
    }
  }
  char* written = nullptr;
  if (!PL_get_nchars(term, &length, &written, kTermTextFlags | text_representation())) {
    raise_no_host_text(term);
  }
  PL_reset_term_refs(refs);
  return std::string(written, length);
}

}  // namespace prolog
