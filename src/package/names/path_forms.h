// The path forms that packages and their scratch files are named in.

#ifndef PROLOG_SRC_PACKAGE_NAMES_PATH_FORMS_H
#define PROLOG_SRC_PACKAGE_NAMES_PATH_FORMS_H

#include <string>

namespace prolog {

// The generic form of `path`: with Windows' path forms, every backslash
// turned into "/"; on POSIX, where "/" is the only separator and a
// backslash an ordinary character of a name, the path itself.
std::string generic_form(const std::string& path);

// The native form of `path`: with Windows' path forms, every "/" turned
// into a backslash; on POSIX the path itself.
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
