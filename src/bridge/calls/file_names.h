// Checking the file names a host passes before they reach the engine or the
// file system.

#ifndef PROLOG_SRC_BRIDGE_CALLS_FILE_NAMES_H
#define PROLOG_SRC_BRIDGE_CALLS_FILE_NAMES_H

#include <string>

namespace prolog {

// Returns when `file` can name a file; otherwise throws prolog::exception
// saying why. A name that holds a NUL character names no file: the system
// would read it only up to the NUL, and so open another file than the one
// named ("dir/x\0.iq" would load dir/x).
void require_file_name(const std::string& file);

// The name under which the system knows the file that the host text `file`
// names: the engine's own form of it, the text in the locale's multibyte
// encoding. In the default Latin-1 mode "caf\xe9" on a UTF-8 system is the
// file "caf\xc3\xa9", which is the file the engine opens for that text;
// the library opens the same one. ASCII names are their own system names,
// and so is a name the engine cannot convert (the engine cannot open it
// either). Requires an engine on the calling thread.
// Throws: as put_text_atom, for a host text that is not valid UTF-8 in
// UTF-8 mode.
std::string system_file_name(const std::string& file);

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_CALLS_FILE_NAMES_H
