#include "engine_runtime.h"

#include <prolog/prolog.h>

// Present when LeakSanitizer is linked in (the libFuzzer build); the
// corpus replay of the test suite runs without it.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

void start_runtime(const std::function<void()>& set_up) {
  if (__lsan_disable) __lsan_disable();
  // Never destroyed: libFuzzer ends the process from wherever it stands,
  // and the runtime must outlive every input until then.
  static const auto* runtime = new prolog::CBasePrologEngine(PROLOG_EMBED_FUZZ_STATE);
  (void)runtime;
  set_up();
  if (__lsan_enable) __lsan_enable();
}
