#include <prolog/quoting.h>

#include <cstring>

namespace prolog {
namespace {

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

bool is_alphanumeric(char c) {
  return is_lower(c) || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool is_symbol_char(char c) { return c != '\0' && std::strchr("#$&*+-./:<=>?@^~\\", c); }

template <typename Predicate>
bool all_of(const std::string& text, std::size_t from, Predicate predicate) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (!predicate(text[i])) return false;
  }
  return true;
}

// Whether the reader takes `text` as the atom it names without quotes.
bool reads_unquoted(const std::string& text) {
  if (text.empty()) return false;
  if (is_lower(text[0])) return all_of(text, 1, is_alphanumeric);
  if (is_symbol_char(text[0])) {
    // A lone "." ends a clause, and "/*" opens a comment wherever it stands.
    return all_of(text, 1, is_symbol_char) && text != "." &&
           text.find("/*") == std::string::npos;
  }
  // "[]" is the empty list, not the atom '[]'; "," and "|" are punctuation.
  return text == "!" || text == ";" || text == "{}";
}

void append_quoted_char(char c, std::string& quoted) {
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char code = static_cast<unsigned char>(c);
  switch (c) {
    case '\'':
    case '\\':
      quoted += '\\';
      quoted += c;
      return;
    case '\n':
      quoted += "\\n";
      return;
    case '\t':
      quoted += "\\t";
      return;
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F) {
    quoted += "\\x";
    if (code >= 0x10) quoted += kHex[code >> 4];
    quoted += kHex[code & 0xF];
    quoted += '\\';
    return;
  }
  quoted += c;
}

}  // namespace

std::string quote_atom(const std::string& text) {
  if (reads_unquoted(text)) return text;
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted += '\'';
  for (char c : text) append_quoted_char(c, quoted);
  quoted += '\'';
  return quoted;
}

}  // namespace prolog
