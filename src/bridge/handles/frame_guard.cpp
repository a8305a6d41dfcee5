#include "bridge/handles/frame_guard.h"

#include "bridge/errors/engine_errors.h"
#include "bridge/handles/attached_engine.h"

namespace prolog {

CFrameGuard::CFrameGuard() {
  require_attached_engine();
  engine_ = current_engine_identity();
  frame_ = PL_open_foreign_frame();
  if (!frame_) raise_resource_error("foreign_frames");
}

CFrameGuard::~CFrameGuard() { discard(); }

void CFrameGuard::discard() {
  if (frame_ && attached_engine() && current_engine_identity() == engine_) {
    PL_discard_foreign_frame(frame_);
  }
  frame_ = 0;
}

void CFrameGuard::discard_in_call() {
  if (frame_) PL_discard_foreign_frame(frame_);
  frame_ = 0;
}

}  // namespace prolog
