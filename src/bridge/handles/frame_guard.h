// Scope of a Prolog foreign frame.

#ifndef PROLOG_SRC_BRIDGE_HANDLES_FRAME_GUARD_H
#define PROLOG_SRC_BRIDGE_HANDLES_FRAME_GUARD_H

#include <SWI-Prolog.h>

#include "bridge/handles/attached_engine.h"

namespace prolog {

// Opens a foreign frame on construction and discards it on destruction:
// every binding made inside it is undone and every term reference created
// after it is released. Frames of one thread nest strictly. A frame whose
// engine has gone (the runtime, or the thread's engine, ended first: a
// host's mistake) is left alone.
// Throws: prolog::exception when the thread has no engine; PlResourceError
// when the engine cannot open a frame.
class CFrameGuard {
 public:
  CFrameGuard() : engine_((require_attached_engine(), current_engine_identity())) {
    frame_ = PL_open_foreign_frame();
    if (!frame_) refuse_frame();
  }
  ~CFrameGuard() { discard(); }

  CFrameGuard(const CFrameGuard&) = delete;
  CFrameGuard& operator=(const CFrameGuard&) = delete;

  // Discards the frame now; the destructor then does nothing.
  void discard() {
    if (frame_ && attached_engine() && current_engine_identity() == engine_) {
      PL_discard_foreign_frame(frame_);
    }
    frame_ = 0;
  }
  // The same, for a frame whose thread is known to have its engine still:
  // one that lives within a single call of the library.
  void discard_in_call() {
    if (frame_) PL_discard_foreign_frame(frame_);
    frame_ = 0;
  }

 private:
  // Throws: PlResourceError for the frame the engine could not open.
  [[noreturn]] static void refuse_frame();

  EngineIdentity engine_;  // the engine the frame belongs to
  fid_t frame_ = 0;  // 0 once discarded
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_FRAME_GUARD_H
