#include "interpreter/goal_text.h"

#include <cstring>

#include "text/string_routines.h"

namespace prolog {

namespace {

// The length of name(args...) with the arguments joined by commas, and
// `extra` characters more: the text is made in one allocation.
std::size_t goal_text_length(const std::string& name, const std::vector<std::string>& args,
                             std::size_t extra) {
  std::size_t length = name.size() + 2 + extra + (args.empty() ? 0 : args.size() - 1);
  for (const std::string& arg : args) length += arg.size();
  return length;
}

}  // namespace

std::string fact_text(const std::string& name, const std::vector<std::string>& args) {
  // Written in place into a text of its final length: one allocation and
  // one copy of each part. The text starts as ")" throughout, so that its
  // last character is written already.
  std::string text(goal_text_length(name, args, 0), ')');
  char* at = &text[0];
  const auto put = [&at](const std::string& part) {
    std::memcpy(at, part.data(), part.size());
    at += part.size();
  };
  put(name);
  *at++ = '(';
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i > 0) *at++ = ',';
    put(args[i]);
  }
  return text;
}

std::string pattern_text(const std::string& name, const std::vector<std::string>& args,
                         int arity) {
  const long count = static_cast<long>(args.size());
  std::string text;
  text.reserve(goal_text_length(name, args, count < arity ? 2 * (arity - count) : 0));
  text += name;
  text += '(';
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
