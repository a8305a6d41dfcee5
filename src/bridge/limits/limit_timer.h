// The process's timer for the time limits of engine calls.

#ifndef PROLOG_SRC_BRIDGE_LIMITS_LIMIT_TIMER_H
#define PROLOG_SRC_BRIDGE_LIMITS_LIMIT_TIMER_H

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "bridge/limits/call_limits.h"

namespace prolog {

// One thread, started when the first limited call is made or the first
// interrupt is asked for, and stopped when the process ends, that asks each
// limited call to stop once its deadline has passed (time_limit_exceeded),
// and again every kRepeat while the call goes on: a goal may catch that
// exception and carry on, so the later requests are interrupts, which it
// cannot catch. It also raises the signal of every request again every
// kWakeAgain until the call has taken it or has ended, so that a signal the
// engine missed still reaches a call blocked in a wait.
class LimitTimer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRepeat{100};
  static constexpr std::chrono::milliseconds kWakeAgain{20};

  LimitTimer() = default;
  ~LimitTimer();

  LimitTimer(const LimitTimer&) = delete;
  LimitTimer& operator=(const LimitTimer&) = delete;

  // Throws: std::system_error when the thread cannot be started.
  void add(const std::shared_ptr<ThreadCalls>& calls, std::uint64_t generation,
           Clock::time_point deadline);
  void remove(const ThreadCalls* calls, std::uint64_t generation);

  // Raises the signal of request number `request` of `calls` again every
  // kWakeAgain while it is pending (ThreadCalls::wake_again).
  // Throws: std::system_error when the thread cannot be started.
  void wake_until_taken(const std::shared_ptr<ThreadCalls>& calls, std::uint64_t request);

 private:
  struct Entry {
    std::shared_ptr<ThreadCalls> calls;
    std::uint64_t generation;
    Clock::time_point deadline;
    bool asked;  // time_limit_exceeded was raised once
  };
  struct Wake {
    std::shared_ptr<ThreadCalls> calls;
    std::uint64_t request;
    Clock::time_point next;
  };

  void run();
  // Called with mutex_ held.
  void start_locked();
  void add_wake_locked(const std::shared_ptr<ThreadCalls>& calls, std::uint64_t request,
                       Clock::time_point next);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Entry> entries_;  // as many as limited calls run at once
  std::vector<Wake> wakes_;     // as many as requests are pending
  bool stopping_ = false;
  // When the thread wakes next; an added deadline after it needs no wake-up.
  Clock::time_point next_wake_ = Clock::time_point::max();
  std::thread thread_;
};

LimitTimer& limit_timer();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_LIMITS_LIMIT_TIMER_H
