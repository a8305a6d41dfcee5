/*
 * Splits names by searching from the right for the last dot or slash, with drives and roots as
 * special cases.
 */
#include "package/names/name_parts.h"

#include <cctype>

#include "platform/path_conventions.h"

namespace prolog {
namespace {

bool has_drive(const std::string& path) {
  return kWindowsPathForms && path.size() >= 2 && path[1] == ':' &&
         std::isalpha(static_cast<unsigned char>(path[0]));
}

bool is_root(const std::string& path) {
  return path == "/" || (path.size() == 3 && has_drive(path) && path[2] == '/');
}

}  // namespace

// Without a dot rfind gives npos, and substr then keeps the whole text.
std::string stem(const std::string& file) { return file.substr(0, file.rfind('.')); }

std::string last_element(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return has_drive(path) ? path.substr(2) : path;
  // For a/b the slash is at 1, giving b.
  if (slash + 1 < path.size()) return path.substr(slash + 1);
  return is_root(path) ? "/" : ".";
}

}  // namespace prolog
