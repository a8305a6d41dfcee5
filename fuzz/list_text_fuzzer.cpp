// list2terms on arbitrary text, and terms2list back: every element comes
// out comma-free and trimmed, the comma count fixes the element count, and
// a list of such elements reads back as itself.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <prolog/text.h>

#include "fuzz_check.h"

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_trimmed(const std::string& text) {
  return text.empty() || (!is_blank(text.front()) && !is_blank(text.back()));
}

// How many elements list2terms makes of `list`: none when the text between
// the brackets (or the whole text, without a leading bracket) is empty;
// otherwise n + 1 for the n commas before its first NUL. So "[\0]" gives one
// empty element, as the text between its brackets is not empty.
std::size_t element_count(const std::string& list) {
  std::string inner = list;
  if (!list.empty() && list[0] == '[') {
    inner = list.size() >= 2 ? list.substr(1, list.size() - 2) : std::string();
  }
  if (inner.empty()) return 0;
  inner = inner.substr(0, inner.find('\0'));
  return static_cast<std::size_t>(std::count(inner.begin(), inner.end(), ',')) + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);

  // An element already in the vector is trimmed as well.
  std::vector<std::string> elements{" \tkept\r\n"};
  prolog::list2terms(list, &elements);
  require(elements.front() == "kept", "the element held before is trimmed");
  const std::vector<std::string> read(elements.begin() + 1, elements.end());

  require(read.size() == element_count(list), "one element per comma, plus one");
  for (const std::string& element : read) {
    require(element.find(',') == std::string::npos, "elements hold no comma");
    require(element.find('\0') == std::string::npos, "elements hold no NUL");
    require(is_trimmed(element), "elements are trimmed");
  }

  // "[]" reads as no element, so a single empty element cannot come back.
  const bool single_empty = read.size() == 1 && read[0].empty();
  std::vector<std::string> again;
  prolog::list2terms(prolog::terms2list(read), &again);
  require(single_empty ? again.empty() : again == read, "terms2list then list2terms gives the elements");
  return 0;
}
