/*
 * Throws out of the guard's constructor, so no destructor runs for an unopened frame.
 */
#include "bridge/handles/frame_guard.h"

#include "bridge/errors/engine_errors.h"

namespace prolog {

void CFrameGuard::refuse_frame() { raise_resource_error("foreign_frames"); }

}  // namespace prolog
