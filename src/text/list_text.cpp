#include <prolog/text.h>

#include "text/string_routines.h"

namespace prolog {

void list2terms(const std::string& list, std::vector<std::string>* elements) {
  if (!elements) return;
  std::string inner = list;
  if (!list.empty() && list[0] == '[') {
    // The last character is taken as the closing bracket whatever it is.
    inner = list.size() >= 2 ? list.substr(1, list.size() - 2) : std::string();
  }
  split(*elements, inner, ',');
  for (std::string& element : *elements) element = trim(element);
}

std::string terms2list(const std::vector<std::string>& elements) {
  std::string joined;
  join(joined, elements, ',');
  return "[" + joined + "]";
}

}  // namespace prolog
