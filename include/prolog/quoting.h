/// @file
/// Quoting a text as a Prolog atom, for hosts that build term texts from
/// data.
///
///   prolog.assertz("shop", "customer", {prolog::quote_atom(name)});

#ifndef PROLOG_QUOTING_H
#define PROLOG_QUOTING_H

#include <string>

#include <prolog/export.h>

namespace prolog {

/// Returns the atom text that Prolog's reader reads back as exactly the atom
/// named `text`, whether it stands alone or as an argument of a compound
/// term. The text comes back unchanged when it needs no quotes: a lower-case
/// ASCII letter followed by ASCII letters, digits and underscores (`mary`,
/// `order_7`), a run of symbol characters (`+`, `=..`; not `.` alone nor one
/// that holds a comment's start), `!`, `;` and `{}`. Any other text comes back
/// between single quotes, with a backslash before a quote or a backslash,
/// the escapes backslash-n and backslash-t for a line feed and a tab, and a
/// hexadecimal escape (backslash, x, digits, backslash) for every other ASCII
/// control character, NUL included. Bytes from 0x80 on are kept as they are, so the
/// result is right for Latin-1 and for UTF-8 text alike. Unlike escape(),
/// whose result the reader does not always read back as the same text.
///
/// Thread-safety: purely textual; may be called at any time, from any
/// thread, with or without a running engine.
///
/// Throws: std::bad_alloc when memory runs out; nothing else.
PROLOG_EMBED_API std::string quote_atom(const std::string& text);

}  // namespace prolog

#endif  // PROLOG_QUOTING_H
