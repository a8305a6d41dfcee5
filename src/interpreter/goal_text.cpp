#include "interpreter/goal_text.h"

#include "text/string_routines.h"

namespace prolog {

std::string fact_text(const std::string& name, const std::vector<std::string>& args) {
  std::string joined;
  join(joined, args, ',');
  return name + "(" + joined + ")";
}

std::string pattern_text(const std::string& name, const std::vector<std::string>& args,
                         int arity) {
  const long count = static_cast<long>(args.size());
  std::string text = name + "(";
  join(text, args, ',');
  if (count > 0 && count < arity) text += ',';
  // The first 2 * (arity - count) - 1 characters of _,_,_,...: one
  // underscore for each missing argument, commas between them.
  const long length = 2L * arity - 2L * count - 1;
  for (long i = 0; i < length; ++i) text += (i % 2 == 0) ? '_' : ',';
  text += ')';
  return text;
}

std::string template_text(const std::string& name, int arity) {
  std::string text = name + "(";
  for (int i = 0; i < arity; ++i) {
    if (i > 0) text += ',';
    if (i < 26) {
      text += static_cast<char>('A' + i);
    } else {
      text += 'V';
      text += std::to_string(i);
    }
  }
  text += ')';
  return text;
}

}  // namespace prolog
