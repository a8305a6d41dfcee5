#include "text/string_routines.h"

#include <cstring>

namespace prolog {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

void split(std::vector<std::string>& pieces, const std::string& text, char separator) {
  if (text.empty()) return;
  // The text is read as a C string: whatever follows an embedded NUL is not
  // part of it.
  const char* position = text.c_str();
  while (const char* found = std::strchr(position, separator)) {
    pieces.emplace_back(position, found);
    position = found + 1;
  }
  pieces.emplace_back(position);
}

void join(std::string& accumulator, const std::vector<std::string>& items, char separator) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) accumulator += separator;
    accumulator += items[i];
  }
}

std::string trim(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0 && is_blank(text[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && is_blank(text[begin])) ++begin;
  return text.substr(begin, end - begin);
}

}  // namespace prolog
