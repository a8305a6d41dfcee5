// The path conventions of the system the library is built for.

#ifndef PROLOG_SRC_PLATFORM_PATH_CONVENTIONS_H
#define PROLOG_SRC_PLATFORM_PATH_CONVENTIONS_H

namespace prolog {

// Whether paths follow Windows' forms: a backslash separates the elements
// of a path as "/" does, and a path may start with a drive ("c:"). On
// POSIX both are ordinary characters of a file name: "a\b.p.biq" is one
// file of the current directory, never b.p.biq in the directory a, and
// "c:rules" is a file of that name.
#ifdef _WIN32
constexpr bool kWindowsPathForms = true;
#else
constexpr bool kWindowsPathForms = false;
#endif

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_PATH_CONVENTIONS_H
