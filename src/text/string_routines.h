// The small text routines that list texts, goal texts and environment
// lookups share.

#ifndef PROLOG_SRC_TEXT_STRING_ROUTINES_H
#define PROLOG_SRC_TEXT_STRING_ROUTINES_H

#include <string>
#include <vector>

namespace prolog {

// Appends to `pieces` the parts of `text` between occurrences of
// `separator`: n separators give n + 1 pieces, empty ones included. The text
// ends at its first NUL. An empty text appends nothing.
void split(std::vector<std::string>& pieces, const std::string& text, char separator);

// Appends `items` to `accumulator`, with `separator` between neighbouring
// items and none before the first.
void join(std::string& accumulator, const std::vector<std::string>& items, char separator);

// `text` without leading and trailing space, tab, line feed, vertical tab,
// form feed and carriage return (whatever the locale).
std::string trim(const std::string& text);

}  // namespace prolog

#endif  // PROLOG_SRC_TEXT_STRING_ROUTINES_H
