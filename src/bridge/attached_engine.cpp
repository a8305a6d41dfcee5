/*
 * Tests the calling thread's Prolog id, which is negative when the thread has no engine, and can
 * turn that into a prolog::exception.
 */
#include "bridge/attached_engine.h"

#include <SWI-Prolog.h>

#include "bridge/prolog_exception.h"

namespace prolog {

bool attached_engine() { return PL_thread_self() >= 0; }

void require_attached_engine() {
  if (!attached_engine()) {
    throw exception_access::with_message(
        "no Prolog engine on this thread: start the runtime with prolog::CBasePrologEngine and "
        "attach the thread with prolog::CPrologEngine first");
  }
}

}  // namespace prolog
