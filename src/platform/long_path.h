// The long-path lookup that the path forms of packages rely on.

#ifndef PROLOG_SRC_PLATFORM_LONG_PATH_H
#define PROLOG_SRC_PLATFORM_LONG_PATH_H

#include <string>

namespace prolog {

// The longest path the lookup answers for, in characters: it works with a
// buffer of 260 characters, one of them for the terminating NUL.
constexpr std::size_t kLongPathLimit = 259;

// Looks up the long form of the existing path `path` (native form). True,
// with the answer in `long_path`, when the path exists and is 1 to
// kLongPathLimit characters long; otherwise false and `long_path` is left
// as it was. POSIX has no short (8.3) names to expand, so the answer is
// the path itself.
bool long_path_name(const std::string& path, std::string& long_path);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_LONG_PATH_H
