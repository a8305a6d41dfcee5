// Reading Prolog term text into terms.

#ifndef PROLOG_SRC_BRIDGE_CALLS_TERM_READING_H
#define PROLOG_SRC_BRIDGE_CALLS_TERM_READING_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// A new term read from Prolog text `text`. Like the engine's reader, it
// reads one term and ignores what follows its full stop.
// Throws: PlException with the syntax error when the text cannot be read.
term_t read_term_text(const std::string& text);

// As read_term_text, but the whole text must be exactly one term: "p(a).
// p(b)" is not read as p(a), and neither is any text that reads as one term
// only inside brackets it does not open itself.
// Throws: PlException with the syntax error when the text cannot be read;
// PlDomainError error(domain_error(single_term, "text"), _) when it holds
// more or less than one term.
term_t read_single_term_text(const std::string& text);

// As read_single_term_text, for a text a host hands to a query: when it
// cannot be read, the PlException's term is a string holding the syntax error's
// message, so that each of the interface's conversions of the exception to
// text gives that message, not the written error term.
term_t read_query_text(const std::string& text);

// As read_query_text, and the variables written in the text, by name:
// `names` becomes the list ['Name'=Var, ...] in the order the variables
// first appear (the anonymous variable _ not among them).
term_t read_query_text_with_names(const std::string& text, term_t names);

// True when `text` holds no quote, back quote, "%", "/*" or full stop (a
// dot before layout or at the end), and its round, square and curly
// brackets close only what it opened itself and are all closed at its end.
// Such a text cannot reach outside the brackets it is written into, so
// where it stands in a longer text it reads as it would alone.
bool plainly_bracketed(const std::string& text);

// PlDomainError error(domain_error(expected, "text"), _), the culprit a goal
// text as a string, for a text that reads as something other than expected.
[[noreturn]] void raise_goal_text_error(term_t expected, const std::string& text);

// Whether `first` and `second` are variants (=@=): equal up to the names
// of their variables.
bool terms_are_variants(term_t first, term_t second);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_TERM_READING_H
