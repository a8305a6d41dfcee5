#include <prolog/terms.h>

#include <type_traits>

#include "bridge/encoding/text_conversion.h"
#include "bridge/errors/exception_access.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/attached_engine.h"
#include "query/term_text.h"
#include "query/thread_blocks.h"

namespace prolog {
namespace {

// The references and the engine they were made on, in one block: the
// public class holds the references alone, and the block is given back
// whole by the destructor.
struct OwnedTerms {
  PlTermv terms;
  EngineIdentity engine;
};
static_assert(std::is_standard_layout<OwnedTerms>::value,
              "the block is reached from its first member");

const OwnedTerms& block_of(const PlTermv& terms) {
  return *reinterpret_cast<const OwnedTerms*>(&terms);
}

using TermsBlocks = ThreadBlocks<sizeof(OwnedTerms)>;

// Why a read of terms made with another engine than the calling thread's
// (or before the runtime went) is refused.
[[noreturn]] __attribute__((noinline, cold)) void refuse_read() {
  require_attached_engine();  // the runtime or the thread's engine gone
  throw exception_access::with_message(
      "the terms belong to another Prolog engine: they are read only on the thread and the "
      "engine they were made with");
}

}  // namespace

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
  // The block comes from the thread's reused blocks and goes back there
  // (the destructor below): one allocation less for a query made and dropped.
  terms_.reset(&(new (TermsBlocks::take())
                     OwnedTerms{PlTermv(count, first), current_engine_identity()})
                    ->terms);
}

CTerms::~CTerms() {
  if (PlTermv* terms = terms_.release()) {
    OwnedTerms* block = reinterpret_cast<OwnedTerms*>(terms);
    block->~OwnedTerms();
    TermsBlocks::give(block);
  }
}

int CTerms::arity() const { return static_cast<int>(terms_->size); }

term_t CTerms::at(int index) const {
  // The terms are gone with the runtime, and another engine's references
  // name its own terms, or none. The thread and its engine are those the
  // terms were made with, which had an engine then: the library has not
  // ended it since, so it is still there (asking again would cost a
  // thread-local read and a branch more on every read).
  const OwnedTerms& block = block_of(*terms_);
  if (detail::g_engines_gone.load(std::memory_order_acquire) ||
      block.engine != current_engine_identity()) {
    refuse_read();
  }
  if (static_cast<unsigned>(index) >= block.terms.size) {
    raise_termv_domain_error(static_cast<int>(block.terms.size), index);
  }
  return block.terms.a0 + static_cast<term_t>(index);
}

std::string CTerms::operator[](int index) const { return term_text(at(index)); }

term_kind CTerms::kind(int index) const {
  switch (PL_term_type(at(index))) {
    case PL_VARIABLE:
      return term_kind::variable;
    case PL_ATOM:
      return term_kind::atom;
    case PL_INTEGER:
      return term_kind::integer;
    case PL_FLOAT:
      return term_kind::floating;
    case PL_STRING:
      return term_kind::string;
    case PL_NIL:
    case PL_LIST_PAIR:
      return term_kind::list;
    case PL_TERM:
      return term_kind::compound;
    default:
      return term_kind::other;  // rationals, dicts, blobs
  }
}

long long CTerms::integer(int index) const {
  const term_t term = at(index);
  int64_t value = 0;
  // The _ex form only for its error: it is slower on the common path.
  if (!PL_get_int64(term, &value) && !PL_get_int64_ex(term, &value)) raise_pending_exception();
  return static_cast<long long>(value);
}

double CTerms::floating(int index) const {
  const term_t term = at(index);
  double value = 0;
  if (!PL_get_float(term, &value) && !PL_get_float_ex(term, &value)) raise_pending_exception();
  return value;
}

std::string CTerms::quoted(int index) const {
  const term_t term = at(index);
  std::string text;
  if (!get_host_text(term, kQuotedTextFlags, text)) raise_no_host_text(term);
  return text;
}

PlTermv& CTerms::pl_terms() { return *terms_; }

}  // namespace prolog
