// The parts of file names that packages are found by: text operations only,
// with no file-system access.

#ifndef PROLOG_SRC_PACKAGE_NAMES_NAME_PARTS_H
#define PROLOG_SRC_PACKAGE_NAMES_NAME_PARTS_H

#include <string>

namespace prolog {

// The text before the last "." of `file`, or all of it when it has none.
// The search runs over the whole text: in dir.old/x the stem is dir.
std::string stem(const std::string& file);

// The last element of the generic-form path `path`: the text after its last
// "/"; without a "/", the text after a drive colon where paths have drives
// (with Windows' path forms c:rules gives rules; on POSIX c:rules is a
// name of its own), or else all of it. A path ending in "/" has the last
// element ".", except a root ("/", and c:/ where paths have drives), whose
// last element is "/".
std::string last_element(const std::string& path);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_NAMES_NAME_PARTS_H
