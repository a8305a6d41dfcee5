/// @file
/// A vector of Prolog term references that renders its terms as text.

#ifndef PROLOG_TERMS_H
#define PROLOG_TERMS_H

#include <memory>
#include <string>

#include <prolog/export.h>
#include <prolog/swi_interface.h>

namespace prolog {

/// `count` consecutive term references in the innermost foreign frame of the
/// calling thread; for a query, its argument vector, holding the bindings of
/// the current solution.
///
/// A term renders as: an atom its name, unquoted; a string its characters; a
/// number its digits; a list, and any term whose written text holds a "[",
/// its written text (write/1); any other compound the texts of its
/// non-compound leaves, depth-first, joined by ","; so foo(a, bar(b, c)) is
/// "a,b,c" and a-b is "a,b".
///
/// Thread-safety: use only on the thread that created it.
class PROLOG_EMBED_API CTerms {
 public:
  /// Throws: prolog::exception when the thread has no engine; PlDomainError
  /// for a negative count; PlResourceError when the engine cannot create
  /// the references.
  explicit CTerms(int count);
  ~CTerms();

  CTerms(const CTerms&) = delete;
  CTerms& operator=(const CTerms&) = delete;

  /// The number of term references, `count`.
  int arity() const;

  /// The text of the term at `index` (from 0).
  ///
  /// Throws: PlTermvDomainError for an index outside 0 .. arity() - 1;
  /// PlTypeError when the term has no ISO Latin-1 text; PlResourceError when
  /// the engine runs out of term references. The terms are left unchanged.
  std::string operator[](int index) const;

  /// The term vector itself, for calls on the SWI-Prolog interface.
  PlTermv& pl_terms();

 private:
  std::unique_ptr<PlTermv> terms_;
};

}  // namespace prolog

#endif  // PROLOG_TERMS_H
