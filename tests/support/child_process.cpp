/*
 * Starts a program with posix_spawn, sends its standard output and error to files in a temporary
 * directory, waits for it, and hands back how it ended with the text of both files. On top of
 * that, a test can run itself again in a child: the parent starts its own executable filtered to
 * the current test, with a mark in the environment, and the child finds the mark and goes on with
 * the test body.
 */
#include "support/child_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/temporary_directory.h"

extern char** environ;

namespace prolog_test {

namespace {

// An inherited entry is dropped when a setting has the same name. The comparison takes in the "=",
// so the setting LC_ALL=C replaces LC_ALL=en but leaves LC_ALL_X=1 alone.
std::vector<std::string> merged_environment(const std::vector<std::string>& settings) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry; ++entry) {
    const std::string current = *entry;
    const std::string name = current.substr(0, current.find('='));
    bool replaced = false;
    for (const std::string& setting : settings) {
      replaced = replaced || setting.compare(0, name.size() + 1, name + "=") == 0;
    }
    if (!replaced) merged.push_back(current);
  }
  merged.insert(merged.end(), settings.begin(), settings.end());
  return merged;
}

// The result points into `texts`, which must outlive it and stay unchanged. The closing null marks
// the end of the array for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(&text[0]);
  result.push_back(nullptr);
  return result;
}

}  // namespace

ChildResult run_child(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      std::chrono::milliseconds timeout) {
  TemporaryDirectory directory;
  const std::string out_path = directory.file("stdout");
  const std::string err_path = directory.file("stderr");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With files instead of pipes, the child cannot block on a full pipe while the parent only
  // waits.
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<std::string> argument_texts{program};
  argument_texts.insert(argument_texts.end(), arguments.begin(), arguments.end());
  std::vector<std::string> environment_texts = merged_environment(environment);
  std::vector<char*> argv = pointers(argument_texts);
  std::vector<char*> envp = pointers(environment_texts);

  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns its error number and does not search PATH.
  if (rc != 0) throw std::runtime_error("cannot start " + program);

  ChildResult result;
  int status = 0;
  bool reaped = false;
  if (timeout.count() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // WNOHANG gives 0 while the child still runs, so the loop looks again every 5 ms until the
      // deadline.
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) {
        reaped = true;
        break;
      }
      if (done < 0 && errno != EINTR) break;
      if (std::chrono::steady_clock::now() >= deadline) {
        kill(pid, SIGKILL);
        result.timed_out = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Waits without limit when there is no timeout, and also collects a child just killed, which
  // would otherwise stay a zombie. A child already reaped is skipped, as its pid is no longer ours
  // to wait for.
  while (!reaped && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exited = WIFEXITED(status);
  if (result.exited) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  // Read before `directory` goes out of scope and removes the files.
  result.output = read_file(out_path);
  result.errors = read_file(err_path);
  return result;
}

bool ran_in_child(std::chrono::milliseconds timeout) {
  static const char kChildMark[] = "PROLOG_EMBED_TEST_IN_CHILD";
  if (std::getenv(kChildMark)) return false;
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  // The program's own path (under valgrind, the program valgrind runs).
  char program[4096];
  // readlink adds no terminator, so one byte is held back for it.
  const ssize_t length = readlink("/proc/self/exe", program, sizeof program - 1);
  if (length <= 0) throw std::runtime_error("cannot name the test program");
  program[length] = '\0';
  const ChildResult child = run_child(program, {"--gtest_filter=" + name},
                                      {std::string(kChildMark) + "=1"}, timeout);
  // Checked first, because a child killed at its deadline would otherwise be reported as ended by
  // signal 9.
  if (child.timed_out) {
    ADD_FAILURE() << name << " did not end within " << timeout.count() << " ms\n"
                  << child.output << child.errors;
  } else if (!child.exited) {
    ADD_FAILURE() << name << " ended by signal " << child.signal << "\n"
                  << child.output << child.errors;
  } else if (child.exit_code != 0) {
    ADD_FAILURE() << name << " failed in its own process\n" << child.output << child.errors;
  }
  return true;
}

}  // namespace prolog_test
