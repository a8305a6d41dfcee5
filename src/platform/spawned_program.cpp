/*
 * Starts a child with its descriptors and signals set up, then collects what it writes on a pipe
 * and its wait status. The constructor makes the pipe, queues the child's descriptor changes and
 * spawns it; the parent's writing end closes on return, so that the report can reach its end. A
 * caller reads until read_report gives false and only then calls wait, which drops the reading end
 * with whatever is unread. Once reaped_ is set, wait and kill leave the pid alone.
 */
#include "platform/spawned_program.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

extern char** environ;

namespace prolog {
namespace {

[[noreturn]] void throw_system_error(int error, const char* what) {
  throw std::system_error(error, std::generic_category(), what);
}

// The file actions and attributes of one spawn, released on every path.
class SpawnSettings {
 public:
  // The posix_spawn functions return their error instead of setting errno. A constructor that
  // throws gets no destructor call, so the second failure destroys the file actions itself.
  SpawnSettings() {
    if (const int error = posix_spawn_file_actions_init(&actions_)) throw_system_error(error, "posix_spawn");
    if (const int error = posix_spawnattr_init(&attributes_)) {
      posix_spawn_file_actions_destroy(&actions_);
      throw_system_error(error, "posix_spawn");
    }
  }
  ~SpawnSettings() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;

  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

void check(int error) {
  if (error) throw_system_error(error, "posix_spawn");
}

}  // namespace

SpawnedProgram::SpawnedProgram(const std::string& program, const std::vector<std::string>& arguments) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw_system_error(errno, "pipe2");
  report_ = FileDescriptor(ends[0]);
  FileDescriptor writing(ends[1]);
  // dup2 onto the same number would keep close-on-exec set.
  if (writing.get() == kReportDescriptor) {
    const int moved = ::fcntl(ends[1], F_DUPFD_CLOEXEC, kReportDescriptor + 1);
    // Saved first, because closing the old descriptor may change errno.
    const int error = errno;
    writing = FileDescriptor(moved);  // closes ends[1]
    if (!writing.valid()) throw_system_error(error, "fcntl");
  }

  SpawnSettings settings;
  check(posix_spawn_file_actions_addopen(&settings.actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0));
  // File actions run in the order they were added: the pipe must be at 3 before everything from 4
  // up is closed, the original writing end included.
  check(posix_spawn_file_actions_adddup2(&settings.actions_, writing.get(), kReportDescriptor));
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Descriptors the host opened without close-on-exec stay the host's.
  check(posix_spawn_file_actions_addclosefrom_np(&settings.actions_, kReportDescriptor + 1));
#endif
  sigset_t none, every;
  sigemptyset(&none);
  sigfillset(&every);
  check(posix_spawnattr_setsigmask(&settings.attributes_, &none));
  check(posix_spawnattr_setsigdefault(&settings.attributes_, &every));
  // Without these flags the two signal sets above would be ignored.
  check(posix_spawnattr_setflags(&settings.attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));

  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow from `arguments`, which outlives the call; {"ls", "-l"} gives two pointers
  // and the closing null.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (const int error = posix_spawn(&pid, program.c_str(), &settings.actions_, &settings.attributes_,
                                    argv.data(), environ)) {
    throw_system_error(error, program.c_str());
  }
  pid_ = pid;
}

SpawnedProgram::~SpawnedProgram() {
  if (!reaped_) kill();
}

bool SpawnedProgram::read_report(std::string& report, std::chrono::milliseconds wait) {
  if (!report_.valid()) return false;
  struct pollfd ready = {report_.get(), POLLIN, 0};
  const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
  // A timeout or a signal is not the end of the report, so true may come with nothing appended.
  if (polled == 0 || (polled < 0 && errno == EINTR)) return true;
  if (polled < 0) {
    report_.close();
    return false;
  }
  char buffer[65536];
  const ssize_t got = ::read(report_.get(), buffer, sizeof buffer);
  if (got > 0) {
    report.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return true;
  report_.close();
  return false;
}

int SpawnedProgram::wait() {
  if (reaped_) return -1;
  int status = 0;
  pid_t got;
  do {
    got = ::waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  // Set even when waitpid fails: the pid may by then name another process, which kill must not
  // hit.
  reaped_ = true;
  report_ = FileDescriptor();
  return got == pid_ ? status : -1;
}

void SpawnedProgram::kill() {
  if (reaped_) return;
  ::kill(pid_, SIGKILL);
  wait();
}

}  // namespace prolog
