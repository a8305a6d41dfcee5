// Checking the file names a host passes before they reach the engine or the
// file system.

#ifndef PROLOG_SRC_BRIDGE_FILE_NAMES_H
#define PROLOG_SRC_BRIDGE_FILE_NAMES_H

#include <string>

namespace prolog {

// Returns when `file` can name a file; otherwise throws prolog::exception
// saying why. A name that holds a NUL character names no file: the system
// would read it only up to the NUL, and so open another file than the one
// named ("dir/x\0.iq" would load dir/x).
void require_file_name(const std::string& file);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_FILE_NAMES_H
