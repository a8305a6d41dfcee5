#include "bridge/limits/limit_timer.h"

#include <algorithm>
#include <utility>

namespace prolog {

constexpr std::chrono::milliseconds LimitTimer::kRepeat;

LimitTimer::~LimitTimer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
}

void LimitTimer::add(const std::shared_ptr<ThreadCalls>& calls, std::uint64_t generation,
                     Clock::time_point deadline) {
  bool earlier;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    entries_.push_back(Entry{calls, generation, deadline, false});
    earlier = deadline < next_wake_;
    if (earlier) next_wake_ = deadline;
  }
  if (earlier) wake_.notify_one();
}

void LimitTimer::remove(const ThreadCalls* calls, std::uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&](const Entry& entry) {
                                  return entry.calls.get() == calls &&
                                         entry.generation == generation;
                                }),
                 entries_.end());
}

void LimitTimer::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  struct Due {
    std::shared_ptr<ThreadCalls> calls;
    std::uint64_t generation;
    StopReason reason;
  };
  std::vector<Due> due;
  while (!stopping_) {
    if (entries_.empty()) {
      next_wake_ = Clock::time_point::max();
      wake_.wait(lock);
      continue;
    }
    const auto earliest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const Entry& a, const Entry& b) { return a.deadline < b.deadline; });
    const Clock::time_point now = Clock::now();
    if (earliest->deadline > now) {
      // A copy: the wait reads its deadline again after the lock is given
      // up, when another thread's add may have moved the entries.
      const Clock::time_point wake = earliest->deadline;
      next_wake_ = wake;
      wake_.wait_until(lock, wake);
      continue;
    }
    for (Entry& entry : entries_) {
      if (entry.deadline > now) continue;
      due.push_back(Due{entry.calls, entry.generation,
                        entry.asked ? StopReason::interrupt : StopReason::time_limit});
      entry.deadline = now + kRepeat;
      entry.asked = true;
    }
    // The calls' own locks are taken without the timer's.
    lock.unlock();
    for (const Due& call : due) call.calls->request_stop(call.generation, call.reason);
    due.clear();
    lock.lock();
  }
}

LimitTimer& limit_timer() {
  static LimitTimer timer;
  return timer;
}

}  // namespace prolog
