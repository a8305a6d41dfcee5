/// @file
/// What kind of term a solution value is.

#ifndef PROLOG_TERM_KIND_H
#define PROLOG_TERM_KIND_H

namespace prolog {

/// The kind of a term, as CTerms::kind() reports it.
///
/// Thread-safety: a value.
///
/// Throws: nothing.
enum class term_kind {
  atom,      ///< an atom, such as mary or 'hello world'
  integer,   ///< an integer of any size
  floating,  ///< a floating-point number
  string,    ///< a string, such as "text"
  variable,  ///< an unbound variable
  compound,  ///< a compound term other than a list cell, such as point(1,2)
  list,      ///< the empty list [] or a list cell [H|T], a partial list included
  other,     ///< anything else: a rational number, a dict, a blob such as a stream
};

}  // namespace prolog

#endif  // PROLOG_TERM_KIND_H
