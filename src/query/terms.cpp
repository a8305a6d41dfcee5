#include <prolog/terms.h>

#include "bridge/attached_engine.h"
#include "bridge/engine_errors.h"
#include "query/term_text.h"

namespace prolog {

CTerms::CTerms(int count) {
  require_attached_engine();
  if (count < 0) {
    term_t expected = new_term_ref();
    term_t culprit = new_term_ref();
    if (!PL_put_atom_chars(expected, "not_less_than_zero") || !PL_put_integer(culprit, count)) {
      raise_resource_error("memory");
    }
    raise_domain_error(expected, culprit);
  }
  term_t first = PL_new_term_refs(count);
  if (!first) raise_resource_error("term_references");
  terms_.reset(new PlTermv(count, first));
}

CTerms::~CTerms() = default;

int CTerms::arity() const { return static_cast<int>(terms_->size); }

std::string CTerms::operator[](int index) const {
  if (index < 0 || index >= arity()) raise_termv_domain_error(arity(), index);
  return term_text(terms_->a0 + static_cast<term_t>(index));
}

PlTermv& CTerms::pl_terms() { return *terms_; }

}  // namespace prolog
