#include "package/names/path_forms.h"

#include <algorithm>

#include "platform/long_path.h"

namespace prolog {
namespace {

std::string with_separator(std::string path, char from, char to) {
  std::replace(path.begin(), path.end(), from, to);
  return path;
}

bool is_quoted(const std::string& path) {
  return !path.empty() && path.front() == '"' && path.back() == '"';
}

}  // namespace

std::string generic_form(const std::string& path) { return with_separator(path, '\\', '/'); }

std::string native_form(const std::string& path) { return with_separator(path, '/', '\\'); }

std::string unquoted_long_path(const std::string& path) {
  // A lone double quote is both the first and the last character: it
  // encloses the empty text.
  const std::string unquoted =
      is_quoted(path) ? path.substr(1, path.size() < 2 ? 0 : path.size() - 2) : path;
  const std::string generic = generic_form(unquoted);
  std::string long_path;
  return long_path_name(native_form(generic), long_path) ? generic_form(long_path) : generic;
}

std::string native_long_path(const std::string& path) {
  std::string long_path;
  return native_form(long_path_name(native_form(path), long_path) ? long_path : path);
}

}  // namespace prolog
