// How much memory the test process holds.

#ifndef PROLOG_TESTS_SUPPORT_PROCESS_MEMORY_H
#define PROLOG_TESTS_SUPPORT_PROCESS_MEMORY_H

#include <unistd.h>

#include <fstream>

namespace prolog_test {

// The resident set of this process, in KiB.
inline long resident_kilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_PROCESS_MEMORY_H
