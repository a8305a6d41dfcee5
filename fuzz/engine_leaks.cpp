// Leak suppressions of the libFuzzer targets that reach the engine.

// SWI-Prolog 9.0.4's reader loses the big integer it has just read when
// the syntax error falls on that very token ("a 5555...5555" with more
// digits than 64 bits hold): about 32 bytes per such error, in a plain
// swipl process too. The library reaches GMP only through the engine, so
// a GMP block left over is the engine's leak, not the library's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:__gmp_default_allocate\n"
         "leak:__gmp_default_reallocate\n";
}
