#include "bridge/limits/call_limits.h"

#include <SWI-Prolog.h>

#include <atomic>
#include <exception>

#include "bridge/limits/limit_timer.h"

namespace prolog {
namespace {

// The engine signal that stops a call; 0 until allocated, -1 when the
// engine has none free (calls then cannot be stopped).
std::atomic<int> g_stop_signal{0};
std::once_flag g_stop_signal_once;

// StopsHeldOff scopes open on this thread, and the stop signal handled
// meanwhile (0 for none).
thread_local int t_stops_held_off __attribute__((tls_model("initial-exec"))) = 0;
thread_local int t_held_off_signal __attribute__((tls_model("initial-exec"))) = 0;

void allocate_stop_signal() {
  if (g_stop_signal.load(std::memory_order_acquire) != 0) return;
  std::call_once(g_stop_signal_once, [] {
    pl_sigaction_t action = {};
    action.sa_cfunction = handle_stop_signal;
    action.sa_flags = PLSIG_SYNC;
    const int signal = PL_sigaction(0, &action, nullptr);
    g_stop_signal.store(signal > 0 ? signal : -1);
  });
}

}  // namespace

// Runs on the thread of the call, at one of the engine's safe points. A
// time limit raises its exception once in the call it is for. An interrupt
// stays pending and raises '$aborted' again at every safe point until the
// call has ended: a catch/3 whose recovery goes on running is stopped at
// the recovery's first call, and so on outwards. A request for a call
// around the one running now stays pending too, until that call has ended:
// its exception stops the calls inside it one after the other.
//
// From here on the thread itself raises the signal again where it has to
// (once its stops are no longer held off, when a nested call ends), so a
// request the handler has seen needs no more wake-ups from other threads.
void handle_stop_signal(int signal) {
  ThreadCalls& calls = *thread_calls();
  if (t_stops_held_off > 0) {
    t_held_off_signal = signal;
    std::lock_guard<std::mutex> lock(calls.mutex_);
    calls.seen_ = true;
    return;
  }
  StopReason reason;
  {
    std::lock_guard<std::mutex> lock(calls.mutex_);
    if (calls.running_ == 0 || calls.requested_ == 0) return;  // a late request
    calls.seen_ = true;
    reason = calls.reason_;
    if (reason == StopReason::interrupt) {
      PL_thread_raise(calls.engine_thread_, signal);
    } else if (calls.requested_ == calls.running_) {
      calls.requested_ = 0;
    } else if (calls.stopped_inner_ == calls.running_) {
      return;  // a signal raised twice: this nested call has its exception
    } else {
      calls.stopped_inner_ = calls.running_;
    }
  }
  term_t error = PL_new_term_ref();
  if (error && PL_put_atom_chars(error, reason == StopReason::time_limit ? "time_limit_exceeded"
                                                                        : "$aborted")) {
    PL_raise_exception(error);
  }
}

std::uint64_t ThreadCalls::request_stop(StopReason reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  const CallWatch* outermost = innermost_.load(std::memory_order_acquire);
  if (!outermost) return 0;
  while (outermost->outer_watch_) outermost = outermost->outer_watch_;
  return request_stop_locked(outermost->generation_, reason);
}

std::uint64_t ThreadCalls::request_stop(std::uint64_t generation, StopReason reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_stop_locked(generation, reason);
}

bool ThreadCalls::wake_again(std::uint64_t request) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (requested_ == 0 || request_number_ != request || seen_ || !running_locked(requested_)) {
    return false;
  }
  PL_thread_raise(engine_thread_, g_stop_signal.load());
  return true;
}

bool ThreadCalls::running_locked(std::uint64_t generation) const {
  for (const CallWatch* watch = innermost_.load(std::memory_order_acquire); watch;
       watch = watch->outer_watch_) {
    if (watch->generation_ == generation) return true;
  }
  return false;
}

std::uint64_t ThreadCalls::request_stop_locked(std::uint64_t generation, StopReason reason) {
  const int signal = g_stop_signal.load();
  if (generation == 0 || signal <= 0 || !running_locked(generation)) return 0;
  // Generations grow inwards: a request pending for this call or one
  // around it already stops this one; its signal is raised again while the
  // handler has not seen it, in case the engine missed it. A time limit
  // that has stopped a nested call once and is pending for the call around
  // it becomes an interrupt when asked again, should the nested call go on.
  if (requested_ != 0 && requested_ <= generation) {
    if (reason == StopReason::interrupt && stopped_inner_ != 0 && reason_ != reason) {
      reason_ = reason;
      seen_ = false;
    }
    if (seen_) return request_number_;
  } else {
    requested_ = generation;
    reason_ = reason;
    stopped_inner_ = 0;
    seen_ = false;
    ++request_number_;
  }
  // The call is running, so its thread's engine is there to take it.
  return PL_thread_raise(engine_thread_, signal) ? request_number_ : 0;
}

namespace detail {
__thread const std::shared_ptr<ThreadCalls>* t_calls __attribute__((tls_model("initial-exec"))) =
    nullptr;
__thread std::int64_t t_time_limit __attribute__((tls_model("initial-exec"))) = 0;
}  // namespace detail

const std::shared_ptr<ThreadCalls>& thread_calls() {
  if (detail::t_calls) return *detail::t_calls;
  // Calls the thread makes while its thread-local objects go (a host's own
  // thread-local query) find no watch to keep.
  struct Owner {
    ~Owner() { detail::t_calls = nullptr; }
    const std::shared_ptr<ThreadCalls> calls = std::make_shared<ThreadCalls>();
  };
  thread_local const Owner owner;
  detail::t_calls = &owner.calls;
  return owner.calls;
}

CallWatch::Clock::time_point CallWatch::deadline_after(Clock::time_point now, TimeLimit limit) {
  const auto room = std::chrono::duration_cast<TimeLimit>(Clock::time_point::max() - now);
  return limit < room ? now + limit : Clock::time_point::max();
}

void CallWatch::begin(TimeLimit limit) {
  calls_ = thread_calls().get();
  allocate_stop_signal();
  outer_ = calls_->running_.load(std::memory_order_relaxed);
  outer_watch_ = calls_->innermost_.load(std::memory_order_relaxed);
  generation_ = ++calls_->last_generation_;
  if (limit.count() > 0) deadline_ = deadline_after(Clock::now(), limit);
  calls_->engine_thread_.store(PL_thread_self(), std::memory_order_relaxed);
  calls_->running_.store(generation_, std::memory_order_release);
  calls_->innermost_.store(this, std::memory_order_release);
  if (limit.count() > 0) {
    limit_timer().add(thread_calls(), generation_, deadline_);
    timed_ = true;
  }
}

void CallWatch::end() {
  if (timed_) limit_timer().remove(calls_, generation_);
  std::lock_guard<std::mutex> lock(calls_->mutex_);
  calls_->running_ = outer_;
  calls_->innermost_.store(outer_watch_, std::memory_order_release);
  if (calls_->requested_ == generation_) {
    calls_->requested_ = 0;
  } else if (calls_->requested_ != 0) {
    // A call around this one was asked to stop: it is again the one
    // running, and takes the request at its next safe point.
    PL_thread_raise(calls_->engine_thread_, g_stop_signal.load());
  }
}

namespace {

// Passes a stop request that was held off on to the thread's call.
void raise_held_off_signal() {
  if (t_held_off_signal == 0) return;
  const int signal = t_held_off_signal;
  t_held_off_signal = 0;
  PL_thread_raise(PL_thread_self(), signal);
}

}  // namespace

StopsHeldOff::StopsHeldOff() { ++t_stops_held_off; }

StopsHeldOff::~StopsHeldOff() {
  if (--t_stops_held_off <= 0) raise_held_off_signal();
}

StopsLetThrough::StopsLetThrough() : held_off_(t_stops_held_off) {
  t_stops_held_off = 0;
  raise_held_off_signal();
}

StopsLetThrough::~StopsLetThrough() { t_stops_held_off = held_off_; }

StopReason stop_of_calls() {
  ThreadCalls& calls = *thread_calls();
  {
    std::lock_guard<std::mutex> lock(calls.mutex_);
    if (calls.requested_ != 0 && calls.reason_ == StopReason::interrupt &&
        calls.running_locked(calls.requested_)) {
      return StopReason::interrupt;
    }
  }
  return time_left_of_calls() <= TimeLimit(0) ? StopReason::time_limit : StopReason::none;
}

bool calls_can_stop() {
  return thread_calls()->innermost_.load(std::memory_order_relaxed) != nullptr;
}

TimeLimit time_left_of_calls() {
  CallWatch::Clock::time_point earliest = CallWatch::Clock::time_point::max();
  for (const CallWatch* watch = thread_calls()->innermost_.load(std::memory_order_relaxed); watch;
       watch = watch->outer_watch_) {
    if (watch->deadline_ < earliest) earliest = watch->deadline_;
  }
  if (earliest == CallWatch::Clock::time_point::max()) return TimeLimit::max();
  return std::chrono::duration_cast<TimeLimit>(earliest - CallWatch::Clock::now());
}

}  // namespace prolog
