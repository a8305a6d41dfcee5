// The path forms that packages and their scratch files are named in.

#ifndef PROLOG_SRC_PACKAGE_NAMES_PATH_FORMS_H
#define PROLOG_SRC_PACKAGE_NAMES_PATH_FORMS_H

#include <string>

namespace prolog {

// `path` with every backslash turned into "/".
std::string generic_form(const std::string& path);

// `path` with every "/" turned into a backslash.
std::string native_form(const std::string& path);

// `path` without one pair of enclosing double quotes, in generic form, and
// replaced by its long form when the long-path lookup knows it. The result
// is always in generic form; a missing file keeps its name.
std::string unquoted_long_path(const std::string& path);

// The long form of `path` when the long-path lookup knows it, or `path`
// itself; in native form either way.
std::string native_long_path(const std::string& path);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_NAMES_PATH_FORMS_H
