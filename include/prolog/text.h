/// @file
/// Text conventions: list texts and quoted texts.
///
/// A Prolog list crosses the library's boundary as its written text, such as
/// [a,b,c]. These functions are purely textual: they need no Prolog engine
/// and may be called at any time, from any thread.

#ifndef PROLOG_TEXT_H
#define PROLOG_TEXT_H

#include <string>
#include <vector>

#include <prolog/export.h>

namespace prolog {

/// Appends the element texts of `list` to `*elements`, then trims every
/// element of `*elements` (the ones it held before too). A leading "[" makes
/// the first and the last character brackets; the rest is split flatly at
/// every comma, so "[]" gives no element and "[a,b(c,d)]" gives a, b(c and
/// d). The text ends at an embedded NUL. Never reports an error.
///
/// REQUIRES: `elements` points to a vector.
PROLOG_EMBED_API void list2terms(const std::string& list, std::vector<std::string>* elements);

/// Returns "[" + the elements joined by "," + "]". Elements are written
/// unchanged: neither quoted nor trimmed.
PROLOG_EMBED_API std::string terms2list(const std::vector<std::string>& elements);

/// Returns `text` between single quotes, with a backslash before every tab,
/// line feed, single quote and backslash. Every other byte is kept as it is.
PROLOG_EMBED_API std::string escape(const std::string& text);

/// Undoes escape(): a text of two or more characters that starts and ends
/// with a single quote is decoded (a backslash takes the next character
/// literally, an unescaped quote is dropped); any other text is returned
/// unchanged. unescape(escape(t)) == t for every t.
PROLOG_EMBED_API std::string unescape(const std::string& text);

}  // namespace prolog

#endif  // PROLOG_TEXT_H
