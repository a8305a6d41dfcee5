#include "query/term_text.h"

#include <vector>

#include "interpreter/engine_errors.h"
#include "interpreter/text_conversion.h"

namespace prolog {
namespace {

std::string plain_text(term_t term) {
  std::string text;
  if (!get_latin1_text(term, kTermTextFlags, text)) raise_type_error("text", term);
  return text;
}

std::string leaf_texts(term_t compound) {
  std::string leaves;
  std::vector<term_t> stack{compound};
  while (!stack.empty()) {
    const term_t top = stack.back();
    atom_t name;
    size_t arity;
    if (PL_get_compound_name_arity(top, &name, &arity)) {
      stack.pop_back();
      // Last argument first, so that the first one ends on top.
      for (size_t k = arity; k >= 1; --k) {
        term_t argument = new_term_ref();
        PL_get_arg(k, top, argument);
        stack.push_back(argument);
      }
    } else {
      std::string leaf = plain_text(top);
      stack.pop_back();
      if (!leaves.empty()) leaves += ',';
      leaves += leaf;
    }
  }
  return leaves;
}

}  // namespace

std::string term_text(term_t term) {
  // Everything made from here on is released on success; on failure it
  // stays for the exception to refer to, until the caller's frame ends.
  const term_t mark = new_term_ref();
  std::string text = plain_text(term);
  // A cyclic term has no finite set of leaves; its written text stands.
  if (PL_is_compound(term) && text.find('[') == std::string::npos && PL_is_acyclic(term)) {
    std::string leaves = leaf_texts(term);
    if (!leaves.empty()) text.swap(leaves);
  }
  PL_reset_term_refs(mark);
  return text;
}

}  // namespace prolog
