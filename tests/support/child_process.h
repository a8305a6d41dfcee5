// Running a scenario in a process of its own, for what needs its own
// runtime start-up or shut-down.

#ifndef PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H
#define PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H

#include <chrono>
#include <string>
#include <vector>

namespace prolog_test {

struct ChildResult {
  bool exited = false;   // ended by exit, not by a signal
  int exit_code = -1;    // when exited
  int signal = 0;        // when not exited
  bool timed_out = false;  // killed when its time was up
  std::string output;    // standard output
  std::string errors;    // standard error
};

// Runs `program` with `arguments` and waits for it. `environment` holds
// NAME=VALUE settings that replace or add to the test's own environment.
// A child still running after `timeout` (zero: no limit) is killed.
ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment = {},
                      std::chrono::milliseconds timeout = std::chrono::milliseconds(0));

// For a test whose fault is a crash or a hang of the process: runs the
// current test again, alone, in a child process of this test program, and
// fails the test here unless the child passes within `timeout`. True in the
// parent, which then returns; false in the child, which goes on with the
// test's body.
bool ran_in_child(std::chrono::milliseconds timeout);

}  // namespace prolog_test

// The rest of the test runs in a child process (see ran_in_child).
#define PROLOG_TEST_IN_CHILD_PROCESS(timeout) \
  if (::prolog_test::ran_in_child(timeout)) return

namespace prolog_test {

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_CHILD_PROCESS_H
