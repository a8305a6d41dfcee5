// The access test, the read-only attribute and removal of files.

#ifndef PROLOG_SRC_PLATFORM_FILE_ATTRIBUTES_H
#define PROLOG_SRC_PLATFORM_FILE_ATTRIBUTES_H

#include <string>

namespace prolog {

// True when `path` exists and this process may both read and write it.
bool can_read_and_write(const std::string& path);

// Gives the owner write permission to the regular file `path` and keeps its
// other permissions: the read-only attribute cleared. Links are never
// followed; failures are ignored.
void clear_read_only(const std::string& path);

// Removes the directory entry `path` (never what a link points to). False
// when nothing was removed.
bool remove_file(const std::string& path);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_FILE_ATTRIBUTES_H
