// Removing what a compilation killed half-way left beside its source.

#ifndef PROLOG_SRC_PACKAGE_STALE_PARTIALS_H
#define PROLOG_SRC_PACKAGE_STALE_PARTIALS_H

#include <string>

namespace prolog {

// Removes the temporary files that compiling `source` and packing its
// compiled file leave beside it until they are renamed into place
// (".S.iq.<pid>-<thread>.qlf", "..S.iq.<pid>-<thread>.qlf.<pid>",
// "S.iq.<pid>-<thread>.partial", "S.biq.partial-<pid>-<n>", for the last
// element S of `source`), when the process that made them no longer
// exists. Only regular files of the current user are removed; a process
// killed while compiling leaves nothing behind for longer than the next
// compilation of the same source. Failures are ignored.
void remove_stale_partials(const std::string& source);

}  // namespace prolog

#endif  // PROLOG_SRC_PACKAGE_STALE_PARTIALS_H
