/*
 * Turns a missing engine into an exception: PL_thread_self gives a negative number on a thread
 * that has none.
 */
#include "interpreter/attached_engine.h"

#include <SWI-Prolog.h>

#include "interpreter/prolog_exception.h"

namespace prolog {

void require_attached_engine() {
  if (PL_thread_self() < 0) {
    throw exception_access::with_message(
        "no Prolog engine on this thread: start the runtime with prolog::CBasePrologEngine and "
        "attach the thread with prolog::CPrologEngine first");
  }
}

}  // namespace prolog
