#include "query/term_text.h"

#include <cstring>
#include <vector>

#include "bridge/encoding/text_conversion.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/errors/engine_errors.h"

namespace prolog {
namespace {

bool holds_bracket(const char* text, size_t length) {
  return std::memchr(text, '[', length) != nullptr;
}

// The leaf texts of a compound, depth-first and left to right, joined by
// ",". Sets `bracketed` when write/1 would put a "[" in the compound's text:
// a list cell or [] anywhere in it, or a "[" in a functor name or a leaf's
// text. The walk then stops, since the written text is the answer.
// Returns false when a leaf has no host text.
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
      const char* chars;
      size_t length;
      std::string leaf;
      if (get_plain_atom_chars(top, chars, length)) {
        leaf.assign(chars, length);
      } else if (!get_host_text(top, kTermTextFlags, leaf)) {
        return false;
      }
      if (holds_bracket(leaf.data(), leaf.size())) {
        bracketed = true;
        return true;
      }
      if (!leaves.empty()) leaves += ',';
      leaves += leaf;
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
  std::string text;
  if (!PL_is_compound(term)) {
    if (!get_host_text(term, kTermTextFlags, text)) raise_no_host_text(term);
    return text;
  }
  // Everything made from here on is released on success; on failure it
  // stays for the exception to refer to, until the caller's frame ends.
  const term_t mark = new_term_ref();
  // The leaves are looked at before the written text is made: most
  // compounds come back as their leaves, and then write/1 need not run. A
  // cyclic term has no finite set of leaves; its written text stands.
  if (PL_is_acyclic(term)) {
    bool bracketed = false;
    if (!leaf_texts(term, text, bracketed)) raise_no_host_text(term);
    if (!bracketed && !text.empty()) {
      PL_reset_term_refs(mark);
      return text;
    }
  }
  if (!get_host_text(term, kTermTextFlags, text)) raise_no_host_text(term);
  PL_reset_term_refs(mark);
  return text;
}

}  // namespace prolog
