// Creating a file under a name in a directory that others may write to.

#ifndef PROLOG_SRC_PLATFORM_EXCLUSIVE_FILE_H
#define PROLOG_SRC_PLATFORM_EXCLUSIVE_FILE_H

#include <sys/types.h>

#include <string>

#include "platform/file_descriptor.h"

namespace prolog {

// Makes the name `path` free for create_exclusive. True when nothing is
// there, or when a regular file of the current user was there and has been
// removed (a leftover of an earlier run); false when a link, a directory,
// another user's file or anything else holds the name, and then nothing is
// changed.
bool free_own_name(const std::string& path);

// Creates the new file `path` for writing, with permissions `mode` less the
// umask. The call fails, and the result is not valid(), when anything at
// all already has that name, a link included: what this returns is a file
// that nobody else made or can have swapped in.
FileDescriptor create_exclusive(const std::string& path, mode_t mode);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_EXCLUSIVE_FILE_H
