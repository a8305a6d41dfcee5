// Replacing a file's contents so that a failure never leaves it damaged.

#ifndef PROLOG_SRC_PLATFORM_FILE_REPLACEMENT_H
#define PROLOG_SRC_PLATFORM_FILE_REPLACEMENT_H

#include <string>

namespace prolog {

// Makes `path` a file holding exactly `bytes`. They go to a new file in the
// same directory, are flushed to the device and only then renamed over
// `path`, so that readers see either the old file or the complete new one.
// False when any step fails (a full disk, a directory that cannot be
// written, `path` a directory, ...): then `path` is as it was and the new
// file is gone. An existing file keeps its permissions; when `path` is a
// symbolic link, the file it points to is replaced and the link stays.
bool replace_file(const std::string& path, const std::string& bytes);

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_FILE_REPLACEMENT_H
