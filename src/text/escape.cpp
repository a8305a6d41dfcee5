/*
 * Puts a text in single quotes with a backslash before a tab, line feed, quote or backslash, and
 * undoes it; an escaped character stays itself, so a line feed follows its backslash as a real
 * line feed.
 */
#include <prolog/text.h>

namespace prolog {
namespace {

constexpr char kQuote = '\'';
constexpr char kBackslash = '\\';

bool needs_backslash(char c) {
  return c == '\t' || c == '\n' || c == kQuote || c == kBackslash;
}

}  // namespace

std::string escape(const std::string& text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += kQuote;
  for (char c : text) {
    if (needs_backslash(c)) quoted += kBackslash;
    quoted += c;
  }
  quoted += kQuote;
  return quoted;
}

std::string unescape(const std::string& text) {
  if (text.size() < 2 || text.front() != kQuote || text.back() != kQuote) return text;
  std::string plain;
  plain.reserve(text.size());
  bool pending = false;
  for (char c : text) {
    // Tested first, so that the second of two backslashes is kept.
    if (pending) {
      plain += c;
      pending = false;
    } else if (c == kBackslash) {
      pending = true;
    } else if (c != kQuote) {
      plain += c;
    }
  }
  return plain;
}

}  // namespace prolog
