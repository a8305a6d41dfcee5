// A program of the library's own run in a child process.

#ifndef PROLOG_SRC_PLATFORM_SPAWNED_PROGRAM_H
#define PROLOG_SRC_PLATFORM_SPAWNED_PROGRAM_H

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/file_descriptor.h"

namespace prolog {

// A child process started with posix_spawn from an argument vector (never
// through a shell), which reports to its parent on a pipe. The child's
// standard input is /dev/null, its standard output and error are the
// parent's, the pipe's writing end is its descriptor kReportDescriptor, and
// no other descriptor of the parent reaches it; it starts with no signal
// blocked and every signal at its default action, whatever the parent set.
// The parent only reads the pipe, so a child that ends early can never
// raise SIGPIPE in it.
//
// The child is ended (SIGKILL) and reaped when the object goes while it
// still runs: no zombie and no descriptor outlives the object.
// Thread-safety: one thread at a time.
class SpawnedProgram {
 public:
  static constexpr int kReportDescriptor = 3;

  // Starts `program` with `arguments` (the first is the program's name as
  // it sees it) and this process's environment.
  // Throws: std::system_error when the pipe or the process cannot be made
  // (the program missing or not executable included).
  SpawnedProgram(const std::string& program, const std::vector<std::string>& arguments);
  ~SpawnedProgram();

  SpawnedProgram(const SpawnedProgram&) = delete;
  SpawnedProgram& operator=(const SpawnedProgram&) = delete;

  // Waits at most `wait` for more of the report and appends what came to
  // `report`. False once the report has ended: the child closed the pipe
  // (it ended, or closed its descriptor) or it cannot be read.
  bool read_report(std::string& report, std::chrono::milliseconds wait);

  // Waits for the child to end and returns its wait status (see waitpid);
  // -1 when it was reaped by someone else (a host that reaps every child).
  int wait();

  // Ends the child at once and reaps it.
  void kill();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  FileDescriptor report_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_PLATFORM_SPAWNED_PROGRAM_H
