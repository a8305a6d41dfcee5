// escape and unescape on arbitrary bytes: unescape undoes escape, escape
// marks exactly tab, line feed, quote and backslash, and unescape of any
// text never grows it.

#include <cstddef>
#include <cstdint>
#include <string>

#include <prolog/text.h>

#include "fuzz_check.h"

namespace {

std::size_t marked_bytes(const std::string& text) {
  std::size_t marked = 0;
  for (char c : text) marked += (c == '\t' || c == '\n' || c == '\'' || c == '\\') ? 1 : 0;
  return marked;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  const std::string quoted = prolog::escape(text);
  require(quoted.size() == text.size() + 2 + marked_bytes(text), "one backslash per marked byte");
  require(quoted.front() == '\'' && quoted.back() == '\'', "the text stands between quotes");
  require(prolog::unescape(quoted) == text, "unescape(escape(t)) == t");

  const std::string decoded = prolog::unescape(text);
  const bool quoted_form = text.size() >= 2 && text.front() == '\'' && text.back() == '\'';
  require(quoted_form ? decoded.size() <= text.size() - 2 : decoded == text,
          "unescape drops the quotes, or returns an unquoted text unchanged");
  return 0;
}
