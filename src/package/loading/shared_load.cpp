#include "package/loading/shared_load.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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

// Waits for `load` to end; true with its result in `result` unless it
// ended by an exception or `wait` ran out first.
bool wait_for(RunningLoads& loads, std::unique_lock<std::mutex>& lock, RunningLoad& load,
              std::chrono::milliseconds wait, bool& result) {
  ++load.waiting;
  const auto ended = [&] { return load.ended; };
  if (wait.count() > 0) {
    loads.ended.wait_for(lock, wait, ended);
  } else {
    loads.ended.wait(lock, ended);
  }
  --load.waiting;
  if (!load.ended || load.raised) return false;
  result = load.result;
  return true;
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
      if (wait_for(loads, lock, *other, wait, result)) return result;
      lock.unlock();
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
