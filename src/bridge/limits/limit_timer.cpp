/*
 * Runs one background thread over two lists: the deadlines of limited calls, and the requests
 * whose signal has to be repeated. Callers add to a list under the mutex and notify the thread
 * only when their time comes before the one it sleeps until. Each round copies what is due, makes
 * the requests with the mutex released, then takes it again to record new wake-ups and drop
 * finished ones.
 */
#include "bridge/limits/limit_timer.h"

#include <algorithm>
#include <utility>

namespace prolog {

constexpr std::chrono::milliseconds LimitTimer::kRepeat;
constexpr std::chrono::milliseconds LimitTimer::kWakeAgain;

LimitTimer::~LimitTimer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the change cannot fall between the loop's test of the flag and
    // its wait, where the notification would be lost and the join would hang.
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LimitTimer::start_locked() {
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
}

void LimitTimer::add(const std::shared_ptr<ThreadCalls>& calls, std::uint64_t generation,
                     Clock::time_point deadline) {
  bool earlier;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Started before the entry is stored, so a failure to create the thread leaves no entry
    // behind.
    start_locked();
    entries_.push_back(Entry{calls, generation, deadline, false});
    // With the thread asleep until 500 ms, a deadline at 200 ms must wake it, while one at 800 ms
    // need not: the loop works out the earliest time afresh before each wait.
    earlier = deadline < next_wake_;
    if (earlier) next_wake_ = deadline;
  }
  if (earlier) wake_.notify_one();
}

void LimitTimer::remove(const ThreadCalls* calls, std::uint64_t generation) {
  // A round under way may already have copied the entry and still ask for the stop; the generation
  // then no longer matches a running call, and the request comes to nothing.
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& entry) {
                                  return entry.calls.get() == calls &&
                                         entry.generation == generation;
                                }),
                 entries_.end());
}

void LimitTimer::add_wake_locked(const std::shared_ptr<ThreadCalls>& calls,
                                 std::uint64_t request, Clock::time_point next) {
  // Asking a call again can return the number of a request already pending, so without this check
  // the list would gain a duplicate on each repeat.
  for (const Wake& wake : wakes_) {
    if (wake.calls == calls && wake.request == request) return;
  }
  wakes_.push_back(Wake{calls, request, next});
}

void LimitTimer::wake_until_taken(const std::shared_ptr<ThreadCalls>& calls,
                                  std::uint64_t request) {
  const Clock::time_point next = Clock::now() + kWakeAgain;
  bool earlier;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    start_locked();
    add_wake_locked(calls, request, next);
    earlier = next < next_wake_;
    if (earlier) next_wake_ = next;
  }
  if (earlier) wake_.notify_one();
}

void LimitTimer::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  struct Due {
    // Shared ownership keeps the calls alive while the mutex is released, even if their entry is
    // removed meanwhile.
    std::shared_ptr<ThreadCalls> calls;
    std::uint64_t generation;
    StopReason reason;
  };
  std::vector<Due> due;
  std::vector<Wake> woken;
  std::vector<Wake> asked;  // requests made now, to be woken again
  std::vector<Wake> ended;  // requests no longer pending
  while (!stopping_) {
    Clock::time_point earliest = Clock::time_point::max();
    for (const Entry& entry : entries_) earliest = std::min(earliest, entry.deadline);
    for (const Wake& wake : wakes_) earliest = std::min(earliest, wake.next);
    const Clock::time_point now = Clock::now();
    if (earliest > now) {
      // A copy: the wait reads its deadline again after the lock is given
      // up, when another thread's add may have moved the entries.
      next_wake_ = earliest;
      if (earliest == Clock::time_point::max()) {
        wake_.wait(lock);
      } else {
        wake_.wait_until(lock, earliest);
      }
      // A wake-up may be spurious or caused by a new entry, so the times are worked out again
      // before anything counts as due.
      continue;
    }
    for (Entry& entry : entries_) {
      if (entry.deadline > now) continue;
      // The reason is chosen before the flag is set: a deadline at 1000 ms gives time_limit in
      // that round, and interrupt from about 1100 ms on.
      due.push_back(Due{entry.calls, entry.generation,
                        entry.asked ? StopReason::interrupt : StopReason::time_limit});
      entry.deadline = now + kRepeat;
      entry.asked = true;
    }
    for (Wake& wake : wakes_) {
      if (wake.next > now) continue;
      woken.push_back(wake);
      wake.next = now + kWakeAgain;
    }
    // The calls' own locks are taken without the timer's.
    lock.unlock();
    for (const Due& call : due) {
      // Zero means the call has ended, and no wake-up is recorded for it.
      if (const std::uint64_t request = call.calls->request_stop(call.generation, call.reason)) {
        asked.push_back(Wake{call.calls, request, now + kWakeAgain});
      }
    }
    for (const Wake& wake : woken) {
      if (!wake.calls->wake_again(wake.request)) ended.push_back(wake);
    }
    due.clear();
    woken.clear();
    lock.lock();
    // Adding comes before erasing, so a request both returned again and found to be over in the
    // same round does not stay in the list.
    for (const Wake& wake : asked) add_wake_locked(wake.calls, wake.request, wake.next);
    wakes_.erase(std::remove_if(wakes_.begin(), wakes_.end(),
                                [&](const Wake& wake) {
                                  // Matched by calls and number rather than by position, since
                                  // other threads may have added wake-ups while the mutex was
                                  // released.
                                  return std::any_of(ended.begin(), ended.end(),
                                                     [&](const Wake& gone) {
                                                       return gone.calls == wake.calls &&
                                                              gone.request == wake.request;
                                                     });
                                }),
                 wakes_.end());
    asked.clear();
    ended.clear();
  }
}

LimitTimer& limit_timer() {
  static LimitTimer timer;
  return timer;
}

}  // namespace prolog
