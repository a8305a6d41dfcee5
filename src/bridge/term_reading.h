// Reading Prolog term text into terms.

#ifndef PROLOG_SRC_BRIDGE_TERM_READING_H
#define PROLOG_SRC_BRIDGE_TERM_READING_H

#include <SWI-Prolog.h>

#include <string>

namespace prolog {

// A new term read from Prolog text `text`. Like the engine's reader, it
// reads one term and ignores what follows its full stop.
// Throws: PlException with the syntax error when the text cannot be read.
term_t read_term_text(const std::string& text);

// As read_term_text, but text after the term other than layout and
// comments is refused: "p(a). p(b)" is not read as p(a).
// Throws: PlException with the syntax error when the text cannot be read;
// PlDomainError error(domain_error(single_term, "text"), _) when it holds
// more than one term.
term_t read_single_term_text(const std::string& text);

// As read_term_text, for a text a host hands to a query: when it cannot be
// read, the PlException's term is a string holding the syntax error's
// message, so that each of the interface's conversions of the exception to
// text gives that message, not the written error term.
term_t read_query_text(const std::string& text);

// As read_query_text, and the variables written in the text, by name:
// `names` becomes the list ['Name'=Var, ...] in the order the variables
// first appear (the anonymous variable _ not among them).
term_t read_query_text_with_names(const std::string& text, term_t names);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_TERM_READING_H
