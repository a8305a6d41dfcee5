/// @file
/// A vector of Prolog term references that renders its terms as text.

#ifndef PROLOG_TERMS_H
#define PROLOG_TERMS_H

#include <memory>
#include <string>

#include <prolog/export.h>
#include <prolog/swi_interface.h>
#include <prolog/term_kind.h>

namespace prolog {

/// `count` consecutive term references in the innermost foreign frame of the
/// calling thread; for a query, its argument vector, holding the bindings of
/// the current solution.
///
/// A term renders as: an atom its name, unquoted; a string its characters; a
/// number its digits; a list, and any term whose written text holds a "[",
/// its written text (write/1); any other compound the texts of its
/// non-compound leaves, depth-first, joined by ","; so foo(a, bar(b, c)) is
/// "a,b,c" and a-b is "a,b". Beside that rendering, kind(), integer(),
/// floating() and quoted() read each term without loss.
///
/// Thread-safety: use only on the thread that created it, with the engine it
/// had then: reading a term on another thread, or after the thread's
/// CPrologEngine was destroyed and another attached, throws
/// prolog::exception (the references would name that engine's terms).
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
  /// PlTypeError when the term has no text in the host's encoding (ISO
  /// Latin-1 unless the runtime was started in UTF-8); PlResourceError when
  /// the engine runs out of term references. The terms are left unchanged.
  std::string operator[](int index) const;

  /// The kind of the term at `index`.
  ///
  /// Throws: PlTermvDomainError for an index outside 0 .. arity() - 1.
  term_kind kind(int index) const;

  /// The integer at `index`. An integer beyond `long long` is read as text
  /// with quoted() (or operator[]), which gives all its digits.
  ///
  /// Throws: PlTermvDomainError for an index outside 0 .. arity() - 1; the
  /// engine's errors as PlException kinds: PlTypeError for a term that is
  /// not an integer, PlException with error(representation_error(int64_t), _)
  /// for one beyond `long long`.
  long long integer(int index) const;

  /// The number at `index` as a double: a float as it is, an integer
  /// converted (to the nearest double).
  ///
  /// Throws: PlTermvDomainError for an index outside 0 .. arity() - 1;
  /// PlTypeError for a term that is not a number; PlException for an integer
  /// beyond a double's range.
  double floating(int index) const;

  /// The term at `index` as writeq/1 writes it: atoms quoted where they must
  /// be, strings in double quotes, operators as operators, lists in brackets,
  /// variables as _123; the reader reads it back as the same term (up to the
  /// names of its variables). The atom `` 'a,b' `` and the term `a-b`,
  /// which operator[] both renders as a,b, keep apart, as do the atom `abc`
  /// and the string `"abc"`.
  ///
  /// Throws: PlTermvDomainError for an index outside 0 .. arity() - 1;
  /// PlTypeError when the text has no form in the host's encoding.
  std::string quoted(int index) const;

  /// The term vector itself, for calls on the SWI-Prolog interface.
  PlTermv& pl_terms();

 private:
  // The reference at `index`, checked against the count.
  PROLOG_EMBED_LOCAL term_t at(int index) const;

  std::unique_ptr<PlTermv> terms_;
};

}  // namespace prolog

#endif  // PROLOG_TERMS_H
