#include "package/loading/shared_load.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "bridge/calls/frame_call.h"
#include "bridge/limits/call_limits.h"
#include "package/loading/load_stops.h"

namespace prolog {
namespace {

// One running load and what its waiters learn of it.
struct RunningLoad {
  std::thread::id loader;
  bool ended = false;
  bool raised = false;  // ended by an exception: the waiters load themselves
  bool result = false;
  int waiting = 0;
};

struct RunningLoads {
  std::mutex mutex;
  std::condition_variable ended;
  std::map<std::string, std::shared_ptr<RunningLoad>> by_key;
};

RunningLoads& running_loads() {
  static RunningLoads* loads = new RunningLoads;  // outlives every thread's last load
  return *loads;
}

// Module names and file names hold no NUL (both are refused before).
std::string load_key(const std::string& module, const std::string& file) {
  return module + '\0' + file;
}

// How often a waiter that can be interrupted looks whether it was.
constexpr std::chrono::milliseconds kInterruptCheckInterval{20};

enum class WaitEnd {
  taken,        // the load ended with a result, now in `result`
  load_again,   // it ended by an exception, or the wait ran out first
  interrupted,  // the waiting thread's call was interrupted
};

// Waits for `load` to end, at most `wait` (zero: no limit), or until the
// call the thread runs now is interrupted.
WaitEnd wait_for(RunningLoads& loads, std::unique_lock<std::mutex>& lock, RunningLoad& load,
                 std::chrono::milliseconds wait, bool& result) {
  const auto now = CallWatch::Clock::now();
  const auto give_up = wait.count() > 0 ? CallWatch::deadline_after(now, wait)
                                        : CallWatch::Clock::time_point::max();
  ++load.waiting;
  WaitEnd end = WaitEnd::load_again;
  for (;;) {
    if (load.ended) {
      end = load.raised ? WaitEnd::load_again : WaitEnd::taken;
      break;
    }
    if (calls_can_stop() && stop_of_calls() == StopReason::interrupt) {
      end = WaitEnd::interrupted;
      break;
    }
    const auto left = give_up - CallWatch::Clock::now();
    if (left <= CallWatch::Clock::duration::zero()) break;
    if (calls_can_stop()) {
      loads.ended.wait_for(lock, std::min<CallWatch::Clock::duration>(left, kInterruptCheckInterval));
    } else if (give_up == CallWatch::Clock::time_point::max()) {
      loads.ended.wait(lock);
    } else {
      loads.ended.wait_until(lock, give_up);
    }
  }
  --load.waiting;
  if (end == WaitEnd::taken) result = load.result;
  return end;
}

}  // namespace

bool share_load(const std::string& module, const std::string& file, std::chrono::milliseconds wait,
                const std::function<bool()>& load) {
  RunningLoads& loads = running_loads();
  const std::string key = load_key(module, file);
  std::shared_ptr<RunningLoad> mine;
  {
    std::unique_lock<std::mutex> lock(loads.mutex);
    const auto running = loads.by_key.find(key);
    if (running != loads.by_key.end()) {
      const std::shared_ptr<RunningLoad> other = running->second;
      if (other->loader == std::this_thread::get_id()) {
        lock.unlock();
        return load();
      }
      bool result = false;
      WaitEnd end;
      {
        // The wait is a call of the thread's, which its interrupt handle
        // can ask to stop (nobody can while no handle is made for the
        // thread); it ends with the exception of an interrupted call.
        const CallWatch waiting{TimeLimit(0)};
        end = wait_for(loads, lock, *other, wait, result);
        lock.unlock();
        if (end == WaitEnd::interrupted) {
          run_in_frame([](RaisedException& raised) { return !take_stop_of_calls(raised); });
        }
      }
      if (end == WaitEnd::taken) return result;
      return load();
    }
    mine = std::make_shared<RunningLoad>();
    mine->loader = std::this_thread::get_id();
    loads.by_key.emplace(key, mine);
  }
  const auto end = [&](bool raised, bool result) {
    const std::lock_guard<std::mutex> lock(loads.mutex);
    mine->ended = true;
    mine->raised = raised;
    mine->result = result;
    loads.by_key.erase(key);
    loads.ended.notify_all();
  };
  bool result = false;
  try {
    result = load();
  } catch (...) {
    end(true, false);
    throw;
  }
  end(false, result);
  return result;
}

int threads_waiting_for_load(const std::string& module, const std::string& file) {
  RunningLoads& loads = running_loads();
  const std::lock_guard<std::mutex> lock(loads.mutex);
  const auto running = loads.by_key.find(load_key(module, file));
  return running == loads.by_key.end() ? 0 : running->second->waiting;
}

}  // namespace prolog
