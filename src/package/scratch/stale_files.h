// Removing what killed processes left behind: the temporary files of a
// compilation beside its source, and the scratch files of loads.

#ifndef PROLOG_SRC_PACKAGE_SCRATCH_STALE_FILES_H
#define PROLOG_SRC_PACKAGE_SCRATCH_STALE_FILES_H

#include <string>

namespace prolog {

// Removes the temporary files that compiling `source` and packing its
// compiled file leave beside it until they are renamed into place
// (".S.iq.<pid>-<n>.qlf", "..S.iq.<pid>-<n>.qlf.<pid2>",
// "S.iq.<pid>-<n>.partial", "S.biq.partial-<pid>-<n>", for the last
// element S of `source`), when the process <pid> that made them (the host
// of the compilation) no longer exists. Only regular files of the current user are removed; a process
// killed while compiling leaves nothing behind for longer than the next
// compilation of the same source. Failures are ignored.
void remove_stale_partials(const std::string& source);

// Removes the temporary files of one compilation of `source`, whose names
// hold `tag` in place of "<pid>-<thread>" (see remove_stale_partials): what
// a compilation that was ended, or that crashed, left. Failures are ignored.
void remove_partials_of(const std::string& source, const std::string& tag);

// Removes the scratch files "prolog-embed-<pid>-<n>.iq" in `directory` whose
// process no longer exists (a load killed before it could remove its
// file). Only regular files of the current user are removed, and each
// directory is swept once per process: its first load pays for it, later
// ones do not. Failures are ignored.
void remove_stale_scratch_files(const std::string& directory);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_SCRATCH_STALE_FILES_H
