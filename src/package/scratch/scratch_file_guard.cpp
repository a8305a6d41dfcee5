/*
 * Clears the read-only mode at scope exit, then unlinks the file.
 */
#include "package/scratch/scratch_file_guard.h"

#include "platform/file_attributes.h"

namespace prolog {

CScratchFileGuard::~CScratchFileGuard() {
  if (name_.empty()) return;
  clear_read_only(name_);
  remove_file(name_);
}

}  // namespace prolog
