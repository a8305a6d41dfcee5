// Running a scenario in a process of its own, for what needs its own
// runtime start-up or shut-down.

#ifndef PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H
#define PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H

#include <string>
#include <vector>

namespace prolog_test {

struct ChildResult {
  bool exited = false;   // ended by exit, not by a signal
  int exit_code = -1;    // when exited
  int signal = 0;        // when not exited
  std::string output;    // standard output
  std::string errors;    // standard error
};

// Runs `program` with `arguments` and waits for it. `environment` holds
// NAME=VALUE settings that replace or add to the test's own environment.
ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {});

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H
