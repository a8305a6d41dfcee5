// The sanitizer options of the sanitizer build, compiled into each of its
// programs, so that the scenario programs the tests start as child
// processes run with them too.

extern "C" {

// SWI-Prolog is not built with the sanitizers and installs signal
// handlers of its own, which an alternate signal stack of AddressSanitizer
// would break. A stack is unwound slowly at each allocation so that the
// leak suppressions below see the frames under the engine's code, which
// has no frame pointers.
const char* __asan_default_options() {
  return "use_sigaltstack=0:detect_leaks=1:fast_unwind_on_malloc=0:abort_on_error=0";
}

const char* __lsan_default_options() { return "print_suppressions=0"; }

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

// Only what SWI-Prolog allocates for itself while the runtime starts is
// passed over: it keeps those blocks for the life of the process and
// PL_cleanup does not return all of them (copies of start-up arguments and
// names it derives from them). They are made once per process, whatever
// the library does afterwards.
// The engine is started in PL_initialise, called by the interface's
// PlEngine constructor, which the optimizer may merge into the runtime
// owner's constructor (CBasePrologEngine::Impl::Impl, whose only work it
// is).
// The same holds for the library the engine loads once per process when a
// host first sets a time limit (library(time), for its messages): now and
// then the engine keeps a few bytes of that load for itself.
// And the same for writing a saved state: in about one run in ten the
// engine's qsave_program/2 keeps a block of 24 bytes that it allocated
// for itself (every frame above the library's call is the engine's).
// The runtime is shut down without reclaiming its memory, as the engine's
// own halt/1 does it: what the engine still holds at the end of the process
// (buffers, tables, the blocks of its streams) is its own, and so every
// block allocated inside the engine is passed over. The library's own
// allocations are checked as before.
const char* __lsan_default_suppressions() {
  return "leak:libswipl.so\n"
         "leak:PL_initialise\n"
         "leak:PlEngine::PlEngine\n"
         "leak:prolog::CBasePrologEngine::Impl::Impl\n"
         "leak:prolog::load_time_limit_messages\n"
         "leak:prolog::CInterpreter::qsave\n";
}

}  // extern "C"
