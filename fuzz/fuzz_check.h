// Property checks of the fuzz targets.

#ifndef PROLOG_FUZZ_FUZZ_CHECK_H
#define PROLOG_FUZZ_FUZZ_CHECK_H

#include <cstdio>
#include <cstdlib>

// Aborts with `property` on stderr when `holds` is false, so that libFuzzer
// keeps the input as a crash and prints the stack.
inline void require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

#endif  // PROLOG_FUZZ_FUZZ_CHECK_H
