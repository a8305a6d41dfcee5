// Reading a whole file through a read-only mapped view.

#ifndef PROLOG_SRC_PLATFORM_WHOLE_FILE_H
#define PROLOG_SRC_PLATFORM_WHOLE_FILE_H

#include <string>

namespace prolog {

// Replaces `contents` by the bytes of the regular file `path`. When the file
// cannot be opened or mapped, or is not a regular file, `contents` becomes
// empty and the result is false; an empty file gives empty contents and
// true, so that callers can tell a missing file from an empty one.
bool read_whole_file(const std::string& path, std::string& contents);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_WHOLE_FILE_H
