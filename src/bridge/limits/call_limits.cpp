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

thread_local TimeLimit t_time_limit __attribute__((tls_model("initial-exec"))){0};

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
// time limit raises its exception once. An interrupt stays pending and
// raises '$aborted' again at every safe point until the call has ended: a
// catch/3 whose recovery goes on running is stopped at the recovery's first
// call, and so on outwards.
void handle_stop_signal(int signal) {
  ThreadCalls& calls = *thread_calls();
  StopReason reason;
  {
    std::lock_guard<std::mutex> lock(calls.mutex_);
    if (calls.running_ == 0 || calls.requested_ != calls.running_) return;  // a late request
    reason = calls.reason_;
    if (reason == StopReason::interrupt) {
      PL_thread_raise(calls.engine_thread_, signal);
    } else {
      calls.requested_ = 0;
    }
  }
  term_t error = PL_new_term_ref();
  if (error && PL_put_atom_chars(error, reason == StopReason::time_limit ? "time_limit_exceeded"
                                                                        : "$aborted")) {
    PL_raise_exception(error);
  }
}

bool ThreadCalls::request_stop(StopReason reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_stop_locked(running_, reason);
}

bool ThreadCalls::request_stop(std::uint64_t generation, StopReason reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  return request_stop_locked(generation, reason);
}

bool ThreadCalls::request_stop_locked(std::uint64_t generation, StopReason reason) {
  const int signal = g_stop_signal.load();
  if (generation == 0 || running_ != generation || signal <= 0) return false;
  requested_ = generation;
  reason_ = reason;
  // The call is running, so its thread's engine is there to take it.
  return PL_thread_raise(engine_thread_, signal) != 0;
}

const std::shared_ptr<ThreadCalls>& thread_calls() {
  // Initial-exec: every call the library makes reaches it.
  thread_local const std::shared_ptr<ThreadCalls> calls
      __attribute__((tls_model("initial-exec"))) = std::make_shared<ThreadCalls>();
  return calls;
}

CallWatch::CallWatch(TimeLimit limit) : calls_(*thread_calls()), timed_(false) {
  // Without a limit, and while no interrupt handle (nor a timed call's
  // timer entry) shares this thread's calls, nobody can ask this call to
  // stop, and watching it would cost more than the call's own bookkeeping.
  // Handles are made on this thread only, so none can appear meanwhile
  // unless the call itself makes one.
  active_ = limit.count() > 0 || thread_calls().use_count() > 1;
  if (!active_) return;
  allocate_stop_signal();
  outer_ = calls_.running_.load(std::memory_order_relaxed);
  generation_ = ++calls_.last_generation_;
  calls_.engine_thread_.store(PL_thread_self(), std::memory_order_relaxed);
  calls_.running_.store(generation_, std::memory_order_release);
  if (limit.count() > 0) {
    limit_timer().add(thread_calls(), generation_, LimitTimer::Clock::now() + limit);
    timed_ = true;
  }
}

CallWatch::~CallWatch() {
  if (!active_) return;
  if (timed_) limit_timer().remove(&calls_, generation_);
  std::lock_guard<std::mutex> lock(calls_.mutex_);
  calls_.running_ = outer_;
  if (calls_.requested_ == generation_) calls_.requested_ = 0;
}

TimeLimitScope::TimeLimitScope(TimeLimit limit) : outer_(t_time_limit) { t_time_limit = limit; }

TimeLimitScope::~TimeLimitScope() { t_time_limit = outer_; }

TimeLimit TimeLimitScope::current() { return t_time_limit; }

}  // namespace prolog
