#include "package/names/path_forms.h"

#include <algorithm>

#include "platform/long_path.h"
#include "platform/path_conventions.h"

namespace prolog {
namespace {

// `path` with `from` turned into `to` where a backslash separates path
// elements; elsewhere the path itself, whose backslashes are characters of
// its names.
std::string with_separator(std::string path, char from, char to) {
  if (kWindowsPathForms) std::replace(path.begin(), path.end(), from, to);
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
