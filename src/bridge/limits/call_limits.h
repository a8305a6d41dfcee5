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
//
// The engine may miss a signal sent from another thread: its thread can
// take the wake-up just before it starts a wait (a sleep, a read), and the
// engine's own bookkeeping of pending signals, written by the thread
// without atomics, can drop the mark of a signal raised meanwhile. So a
// request stays with the limit timer, which raises the signal again every
// kWakeAgain until the thread's handler has seen it or the call has ended.
//
// Calls nest: a host's foreign predicate, called by a goal, may itself run
// goals through the library. A request for an outer call stops the call
// running inside it as well, and then the outer call at its next safe
// point after the inner one has ended: the outer deadline holds whatever
// the inner calls' limits are, and an interrupt, which is for the
// outermost call of the thread, aborts the whole of it.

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
class CallWatch;

class ThreadCalls {
 public:
  // Asks the outermost call running now, if any, to stop, with every call
  // inside it. Returns the number of the request now pending (a new one,
  // or one made before that also stops that call), 0 when no call was
  // running.
  std::uint64_t request_stop(StopReason reason);
  // Asks the call `generation` to stop, if it is still running, with every
  // call inside it; returns as the other form does.
  std::uint64_t request_stop(std::uint64_t generation, StopReason reason);
  // Raises the stop signal again while request number `request` is
  // pending, its call runs and the thread's handler has not seen it; false
  // once that is over.
  bool wake_again(std::uint64_t request);

 private:
  friend class CallWatch;
  friend void handle_stop_signal(int);
  friend TimeLimit time_left_of_calls();
  friend StopReason stop_of_calls();
  friend bool calls_can_stop();

  std::uint64_t request_stop_locked(std::uint64_t generation, StopReason reason);
  // Whether the call `generation` is running, itself or around the
  // innermost one. Called with mutex_ held.
  bool running_locked(std::uint64_t generation) const;

  // Taken by a request and by the end of a call, so that a signal is sent
  // only while the call runs (its thread's engine is then there). The start
  // of a call needs no lock: a request that misses it finds nothing running.
  std::mutex mutex_;
  std::atomic<std::uint64_t> running_{0};  // the innermost call's generation, 0 for none
  // The innermost watched call, which links to the ones around it. Only
  // the thread itself changes it; a request reads it with mutex_ held.
  std::atomic<const CallWatch*> innermost_{nullptr};
  // The last generation given to a call of this thread; only the thread
  // itself counts it up, so that starting a call writes nothing another
  // core reads.
  std::uint64_t last_generation_ = 0;
  // The call asked to stop (it and every call inside it), 0 for none.
  std::uint64_t requested_ = 0;
  // The number of the request made last, counted up by every new one.
  std::uint64_t request_number_ = 0;
  // The thread's handler has run since the request was made.
  bool seen_ = false;
  StopReason reason_ = StopReason::none;
  // The nested call the pending time limit has last been raised in, 0 for
  // none: a signal raised twice raises it there once.
  std::uint64_t stopped_inner_ = 0;
  std::atomic<int> engine_thread_{-1};  // the engine's id of the thread while a call runs
};

// The engine's handler of the stop signal.
void handle_stop_signal(int);

// The calls of the calling thread, made on first use.
const std::shared_ptr<ThreadCalls>& thread_calls();

namespace detail {
// The calling thread's calls once made (thread_calls), else null; plain
// thread-local data, read inline by every call.
extern __thread const std::shared_ptr<ThreadCalls>* t_calls
    __attribute__((tls_model("initial-exec")));
// The limit of the innermost TimeLimitScope of the thread, in milliseconds.
extern __thread std::int64_t t_time_limit __attribute__((tls_model("initial-exec")));
}  // namespace detail

// Marks the call the calling thread is about to make, for its whole scope:
// it can be stopped by a request and, for a positive `limit`, by the limit
// timer once `limit` has passed (a limit beyond what the clock can count
// is no limit in practice, and is held as the clock's last moment). Watches
// of one thread nest.
// Throws: std::system_error when the limit timer cannot be started.
class CallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Without a limit, and while no interrupt handle (nor a timed call's
  // timer entry) shares this thread's calls, nobody can ask this call to
  // stop, and the watch does nothing. Handles are made on this thread
  // only, so none can appear meanwhile unless the call itself makes one.
  explicit CallWatch(TimeLimit limit)
      : active_(limit.count() > 0 || (detail::t_calls && detail::t_calls->use_count() > 1)) {
    if (active_) begin(limit);
  }
  ~CallWatch() {
    if (active_) end();
  }

  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;

  // `limit` from `now`, or the clock's last moment when that lies beyond.
  static Clock::time_point deadline_after(Clock::time_point now, TimeLimit limit);

 private:
  friend class ThreadCalls;
  friend TimeLimit time_left_of_calls();

  void begin(TimeLimit limit);
  void end();

  ThreadCalls* calls_ = nullptr;
  std::uint64_t generation_ = 0;
  std::uint64_t outer_ = 0;
  const CallWatch* outer_watch_ = nullptr;
  Clock::time_point deadline_ = Clock::time_point::max();
  bool timed_ = false;
  bool active_;
};

// Holds off stop requests while the library does work of its own inside a
// goal's call (making the message of a nested call's exception runs Prolog
// code): a request handled meanwhile is for the goal, and is passed on to
// it when the outermost such scope ends. Scopes nest.
class StopsHeldOff {
 public:
  StopsHeldOff();
  ~StopsHeldOff();

  StopsHeldOff(const StopsHeldOff&) = delete;
  StopsHeldOff& operator=(const StopsHeldOff&) = delete;
};

// Lets stop requests through to the work inside its scope although a
// StopsHeldOff scope around it holds them off: a request held off until
// then is taken at the first safe point inside, and the hold-off is back
// when the scope ends. For a program's own work that runs in the middle of
// work of the engine's: the engine's loader of compiled programs runs each
// directive of the program in a query of its own, which prints an exception
// and goes on, so the loader holds requests off, and lets them through to
// the directives. Scopes nest.
class StopsLetThrough {
 public:
  StopsLetThrough();
  ~StopsLetThrough();

  StopsLetThrough(const StopsLetThrough&) = delete;
  StopsLetThrough& operator=(const StopsLetThrough&) = delete;

 private:
  int held_off_;
};

// The time left to the earliest deadline of the calls the calling thread
// runs now; negative once it has passed; TimeLimit::max() when none of
// them has a limit.
TimeLimit time_left_of_calls();

// Why a call the calling thread runs now is to stop: an interrupt asked
// for, or a deadline passed; none otherwise.
StopReason stop_of_calls();

// Whether a call the calling thread runs now can be asked to stop: it has
// a time limit, or an interrupt handle could ask it.
bool calls_can_stop();

// The limit of the interpreter calls the calling thread makes in this
// scope; the bridge's calls of a goal pick it up. Scopes nest.
class TimeLimitScope {
 public:
  explicit TimeLimitScope(TimeLimit limit) : outer_(detail::t_time_limit) {
    detail::t_time_limit = limit.count();
  }
  ~TimeLimitScope() { detail::t_time_limit = outer_; }

  TimeLimitScope(const TimeLimitScope&) = delete;
  TimeLimitScope& operator=(const TimeLimitScope&) = delete;

  // The limit of the innermost scope of the calling thread; zero for none.
  static TimeLimit current() { return TimeLimit(detail::t_time_limit); }

 private:
  std::int64_t outer_;
};

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_LIMITS_CALL_LIMITS_H
