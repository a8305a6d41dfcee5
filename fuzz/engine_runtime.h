// The Prolog runtime of the fuzz targets that reach the engine.

#ifndef PROLOG_FUZZ_ENGINE_RUNTIME_H
#define PROLOG_FUZZ_ENGINE_RUNTIME_H

#include <functional>

// Starts the runtime from the build's default state, for the rest of the
// process, and runs `set_up` (loading the target's programs and the like).
// LeakSanitizer passes over what both allocate: the engine keeps those
// blocks in forms of its own that LeakSanitizer cannot trace back to a
// pointer, and they are made once, not per input.
void start_runtime(const std::function<void()>& set_up);

#endif  // PROLOG_FUZZ_ENGINE_RUNTIME_H
