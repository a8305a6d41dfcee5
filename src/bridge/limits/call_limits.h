// Time limits and interrupts for the engine calls of a thread.
//
// Every call the library makes into a goal (a step of a query, an
// interpreter's call) runs under a CallWatch. While it runs, another
// thread, or the process's limit timer when the call has a time limit, may
// ask it to stop: the engine is sent a signal of its own (PL_thread_raise),
// which the calling thread handles at its next safe point (a call or redo
// port, or a blocking system call it is woken from) by raising an
// exception in the goal: time_limit_exceeded for a limit, as
// call_with_time_limit/2 does, and '$aborted' for an interrupt, raised again
// at each safe point until the call has ended, so that the goal's catch/3
// cannot swallow it. A limited call that goes on after its exception is
// interrupted. The exception ends the call like any other
// and leaves the engine, the thread and the database as they were.
//
// A request names the call it is for; one that arrives after that call
// has ended (the signal is handled at the thread's next call) is ignored.

#ifndef PROLOG_SRC_BRIDGE_LIMITS_CALL_LIMITS_H
#define PROLOG_SRC_BRIDGE_LIMITS_CALL_LIMITS_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>

namespace prolog {

using TimeLimit = std::chrono::milliseconds;

enum class StopReason { none, time_limit, interrupt };

// The calls of one thread, shared with the interrupt handles made for it.
class ThreadCalls {
 public:
  // Asks the call running now, if any, to stop. True when one was running.
  bool request_stop(StopReason reason);
  // Asks the call `generation` to stop, if it is still running.
  bool request_stop(std::uint64_t generation, StopReason reason);

 private:
  friend class CallWatch;
  friend void handle_stop_signal(int);

  bool request_stop_locked(std::uint64_t generation, StopReason reason);

  // Taken by a request and by the end of a call, so that a signal is sent
  // only while the call runs (its thread's engine is then there). The start
  // of a call needs no lock: a request that misses it finds nothing running.
  std::mutex mutex_;
  std::atomic<std::uint64_t> running_{0};  // the running call's generation, 0 for none
  // The last generation given to a call of this thread; only the thread
  // itself counts it up, so that starting a call writes nothing another
  // core reads.
  std::uint64_t last_generation_ = 0;
  std::uint64_t requested_ = 0;
  StopReason reason_ = StopReason::none;
  std::atomic<int> engine_thread_{-1};  // the engine's id of the thread while a call runs
};

// The engine's handler of the stop signal.
void handle_stop_signal(int);

// The calls of the calling thread.
const std::shared_ptr<ThreadCalls>& thread_calls();

// Marks the call the calling thread is about to make, for its whole scope:
// it can be stopped by a request and, for a positive `limit`, by the limit
// timer once `limit` has passed. Watches of one thread nest.
// Throws: std::system_error when the limit timer cannot be started.
class CallWatch {
 public:
  explicit CallWatch(TimeLimit limit);
  ~CallWatch();

  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

 private:
  ThreadCalls& calls_;
  std::uint64_t generation_ = 0;
  std::uint64_t outer_ = 0;
  bool timed_;
  bool active_;
};

// The limit of the interpreter calls the calling thread makes in this
// scope; the bridge's calls of a goal pick it up. Scopes nest.
class TimeLimitScope {
 public:
  explicit TimeLimitScope(TimeLimit limit);
  ~TimeLimitScope();

  TimeLimitScope(const TimeLimitScope&) = delete;
  TimeLimitScope& operator=(const TimeLimitScope&) = delete;

  // The limit of the innermost scope of the calling thread; zero for none.
  static TimeLimit current();

 private:
  TimeLimit outer_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_LIMITS_CALL_LIMITS_H
