#include "bridge/handles/module_guard.h"

#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bridge/encoding/text_encoding.h"
#include "bridge/handles/attached_engine.h"
#include "bridge/errors/exception_access.h"

namespace prolog {

enum GuardState : int {
  kOpen,     // no load: everyone enters
  kClosing,  // a load waits for the readers it found: only threads inside
             // another hold enter, since those readers may wait for them
  kClosed,   // the load runs: only the loader's own thread enters
};

class ModuleGuard {
 public:
  std::atomic<int> state{kOpen};
  std::atomic<const ThreadHolds*> loader{nullptr};
  // Taken for every change of state and of the turn; `changed` wakes the
  // threads that wait for either.
  std::mutex mutex;
  std::condition_variable changed;
  const ThreadHolds* turn = nullptr;  // the thread whose load has the turn
  // Readers waiting for a load, and those of them not yet in since it
  // ended: the next load waits for these, so that a reader is never shut
  // out by one load after another.
  unsigned waiting = 0;
  unsigned to_admit = 0;
};

namespace {

constexpr std::uint32_t kSlots = 8;
// The slot number of a hold kept in the thread's overflow list: a thread
// holding more than kSlots guards at once (queries into many modules open
// together) is rare.
constexpr std::uint32_t kOverflowSlot = kSlots;
constexpr std::size_t kRecentGuards = 8;

}  // namespace

// What one thread holds. Only the thread writes its slots; loaders read
// `shown`, which is all they need to know of it.
struct ThreadHolds {
  std::atomic<ModuleGuard*> shown[kSlots] = {};
  ModuleGuard* held[kSlots] = {};  // the thread's own view; a held guard may be hidden
  std::uint32_t count[kSlots] = {};
  std::vector<ModuleGuard*> overflow;  // under g_registry_mutex
  std::uint64_t epoch = 0;             // counted up when all holds are dropped
  struct Recent {
    module_t module = nullptr;
    ModuleGuard* guard = nullptr;
  } recent[kRecentGuards];
  ThreadHolds* next = nullptr;
  ThreadHolds* previous = nullptr;

  bool holds_other_than(std::uint32_t slot) const {
    for (std::uint32_t i = 0; i < kSlots; ++i) {
      if (i != slot && count[i] != 0) return true;
    }
    return slot != kOverflowSlot ? !overflow.empty() : overflow.size() > 1;
  }
};

namespace {

using Clock = std::chrono::steady_clock;

// Every thread's record, for loaders to look through.
std::mutex g_registry_mutex;
ThreadHolds* g_registry = nullptr;

std::mutex g_guards_mutex;
std::unordered_map<module_t, ModuleGuard*>* g_guards = nullptr;  // never freed: guards outlive every thread

// Whether the loader can make every thread of the process pass a memory
// barrier (membarrier, Linux 4.14 on); readers then need only keep the
// compiler from reordering. Set once, before the first guard exists.
std::once_flag g_barrier_once;
std::atomic<bool> g_loader_barrier{false};

void set_up_loader_barrier() {
  std::call_once(g_barrier_once, [] {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0) {
      g_loader_barrier.store(true);
    }
  });
}

// Orders a reader's store of its hold before its read of the guard's state.
inline void reader_fence() {
  if (g_loader_barrier.load(std::memory_order_relaxed)) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
}

// After it: every reader either shows its hold to the loader, or reads the
// state the loader set before it.
void loader_barrier() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (g_loader_barrier.load(std::memory_order_relaxed)) {
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
  }
}

struct HoldsOwner;

// Initial-exec: reached by every call without a call into the dynamic
// loader; plain data, so reaching it needs no check that it is made.
thread_local ThreadHolds* t_holds __attribute__((tls_model("initial-exec"))) = nullptr;

struct HoldsOwner {
  ~HoldsOwner() {
    if (!t_holds) return;
    {
      std::lock_guard<std::mutex> lock(g_registry_mutex);
      if (t_holds->previous) t_holds->previous->next = t_holds->next;
      else g_registry = t_holds->next;
      if (t_holds->next) t_holds->next->previous = t_holds->previous;
    }
    delete t_holds;
    t_holds = nullptr;
  }
};

ThreadHolds& thread_holds() {
  if (t_holds) return *t_holds;
  thread_local HoldsOwner owner;
  ThreadHolds* holds = new ThreadHolds;
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    holds->next = g_registry;
    if (g_registry) g_registry->previous = holds;
    g_registry = holds;
  }
  t_holds = holds;
  return *holds;
}

ModuleGuard& guard_for(ThreadHolds& holds, module_t module) {
  ThreadHolds::Recent& recent =
      holds.recent[(reinterpret_cast<std::uintptr_t>(module) >> 4) % kRecentGuards];
  if (recent.module == module) return *recent.guard;
  ModuleGuard* guard;
  {
    std::lock_guard<std::mutex> lock(g_guards_mutex);
    if (!g_guards) {
      set_up_loader_barrier();
      g_guards = new std::unordered_map<module_t, ModuleGuard*>;
    }
    ModuleGuard*& entry = (*g_guards)[module];
    if (!entry) entry = new ModuleGuard;
    guard = entry;
  }
  recent.module = module;
  recent.guard = guard;
  return *guard;
}

// Shows or hides the hold in `slot` to loaders.
void show(ThreadHolds& holds, std::uint32_t slot, ModuleGuard* guard) {
  if (slot != kOverflowSlot) {
    holds.shown[slot].store(guard, std::memory_order_release);
    return;
  }
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  holds.overflow.push_back(guard);
}

void hide_overflow(ThreadHolds& holds, ModuleGuard* guard) {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  holds.overflow.erase(std::find(holds.overflow.begin(), holds.overflow.end(), guard));
}

bool admitted(const ThreadHolds& holds, std::uint32_t slot, const ModuleGuard& guard, int state) {
  return state == kOpen || guard.loader.load(std::memory_order_relaxed) == &holds ||
         (state == kClosing && holds.holds_other_than(slot));
}

// The hold in `slot` is shown and the guard was not open: waits, the hold
// hidden meanwhile, until the thread may run in the module.
void wait_for_admission(ThreadHolds& holds, std::uint32_t slot, ModuleGuard& guard) {
  bool waited = false;
  for (;;) {
    if (admitted(holds, slot, guard, guard.state.load(std::memory_order_acquire))) break;
    if (slot != kOverflowSlot) {
      holds.shown[slot].store(nullptr, std::memory_order_release);
    } else {
      hide_overflow(holds, &guard);
    }
    {
      std::unique_lock<std::mutex> lock(guard.mutex);
      if (!waited) ++guard.waiting;
      waited = true;
      guard.changed.wait(lock, [&] {
        return admitted(holds, slot, guard, guard.state.load(std::memory_order_relaxed));
      });
    }
    show(holds, slot, &guard);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  if (!waited) return;
  // In, and shown: the next load may close the guard.
  bool last = false;
  {
    std::lock_guard<std::mutex> lock(guard.mutex);
    --guard.waiting;
    if (guard.to_admit > 0) last = --guard.to_admit == 0;
  }
  if (last) guard.changed.notify_all();
}

// Whether a thread other than `self` shows a hold of `guard`.
bool held_elsewhere(const ThreadHolds& self, const ModuleGuard* guard) {
  std::lock_guard<std::mutex> lock(g_registry_mutex);
  for (const ThreadHolds* holds = g_registry; holds; holds = holds->next) {
    if (holds == &self) continue;
    for (const auto& shown : holds->shown) {
      if (shown.load(std::memory_order_acquire) == guard) return true;
    }
    if (std::find(holds->overflow.begin(), holds->overflow.end(), guard) != holds->overflow.end()) {
      return true;
    }
  }
  return false;
}

void set_state(ModuleGuard& guard, int state, const ThreadHolds* loader) {
  {
    std::lock_guard<std::mutex> lock(guard.mutex);
    guard.state.store(state, std::memory_order_relaxed);
    guard.loader.store(loader, std::memory_order_relaxed);
    if (state == kOpen) guard.to_admit = guard.waiting;
  }
  guard.changed.notify_all();
}

// Waits a little longer each time: readers leave within microseconds
// unless a query is left open, and a loader wakes the CPU rarely then.
void pause(unsigned round) {
  if (round < 64) {
    std::this_thread::yield();
    return;
  }
  const unsigned shift = std::min(round - 64, 6u);
  std::this_thread::sleep_for(std::chrono::microseconds(16u << shift));
}

// Closes the guard to fresh readers and returns once no other thread
// holds it; gives up (the guard open again) at `deadline`.
bool close_guard(ModuleGuard& guard, const ThreadHolds& self, Clock::time_point deadline) {
  {
    // The readers the last load kept waiting go first (as far as the
    // deadline allows).
    std::unique_lock<std::mutex> lock(guard.mutex);
    guard.changed.wait_until(lock, deadline, [&] { return guard.to_admit == 0; });
  }
  set_state(guard, kClosing, &self);
  loader_barrier();
  for (unsigned round = 0;; ++round) {
    if (!held_elsewhere(self, &guard)) {
      // Threads inside other holds may have entered since: a second look
      // once they can no longer.
      set_state(guard, kClosed, &self);
      loader_barrier();
      if (!held_elsewhere(self, &guard)) return true;
      set_state(guard, kClosing, &self);
    }
    if (Clock::now() >= deadline) {
      set_state(guard, kOpen, nullptr);
      return false;
    }
    pause(round);
  }
}

// Shows or hides the calling thread's own holds of `guard`: hidden while
// it waits to load into the module and while it loads, so that a load
// ahead of it does not wait for them.
void show_own_holds(ThreadHolds& holds, ModuleGuard* guard, bool visible) {
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    if (holds.held[i] == guard) holds.shown[i].store(visible ? guard : nullptr, std::memory_order_release);
  }
}

module_t named_module(const std::string& name) {
  const atom_t atom = new_text_atom(name);
  const module_t module = PL_new_module(atom);
  // The module holds its name from here on.
  PL_unregister_atom(atom);
  return module;
}

}  // namespace

void ModuleHold::acquire(module_t module) {
  ThreadHolds& holds = thread_holds();
  ModuleGuard& guard = guard_for(holds, module);
  std::uint32_t free_slot = kOverflowSlot;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    if (holds.held[i] == &guard) {
      ++holds.count[i];
      holds_ = &holds;
      guard_ = &guard;
      slot_ = i;
      epoch_ = holds.epoch;
      return;
    }
    if (holds.count[i] == 0 && free_slot == kOverflowSlot) free_slot = i;
  }
  if (free_slot != kOverflowSlot) {
    holds.held[free_slot] = &guard;
    holds.count[free_slot] = 1;
    holds.shown[free_slot].store(&guard, std::memory_order_relaxed);
    reader_fence();
  } else {
    show(holds, kOverflowSlot, &guard);
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
  holds_ = &holds;
  guard_ = &guard;
  slot_ = free_slot;
  epoch_ = holds.epoch;
  if (guard.state.load(std::memory_order_relaxed) != kOpen) {
    wait_for_admission(holds, free_slot, guard);
  }
}

void ModuleHold::release() {
  ThreadHolds* holds = holds_;
  holds_ = nullptr;
  // A hold outlives its thread's engine, or is given back on another
  // thread, only by a host's mistake; the holds went with the engine.
  if (!holds || holds != t_holds || holds->epoch != epoch_) return;
  if (slot_ == kOverflowSlot) {
    hide_overflow(*holds, guard_);
    return;
  }
  if (--holds->count[slot_] == 0) {
    holds->held[slot_] = nullptr;
    holds->shown[slot_].store(nullptr, std::memory_order_release);
  }
}

ModuleLoadScope::ModuleLoadScope(const std::string& module, std::chrono::milliseconds wait)
    : holds_(&thread_holds()) {
  require_attached_engine();
  guard_ = &guard_for(*holds_, named_module(module));
  const Clock::time_point deadline = Clock::now() + wait;
  std::unique_lock<std::mutex> lock(guard_->mutex);
  if (guard_->turn == holds_) {
    // A load made while this thread loads into the module already.
    outer_ = false;
    return;
  }
  show_own_holds(*holds_, guard_, false);
  guard_->changed.wait(lock, [&] { return guard_->turn == nullptr; });
  guard_->turn = holds_;
  lock.unlock();
  outer_ = true;
  if (close_guard(*guard_, *holds_, deadline)) return;
  show_own_holds(*holds_, guard_, true);
  {
    std::lock_guard<std::mutex> relock(guard_->mutex);
    guard_->turn = nullptr;
  }
  guard_->changed.notify_all();
  throw exception_access::with_message(
      "cannot load into module " + module + ": a call or a query into it on another thread "
      "has not ended within " + std::to_string(wait.count()) + " ms; nothing was loaded");
}

ModuleLoadScope::~ModuleLoadScope() {
  if (!outer_) return;
  // Shown again while this thread still loads, so that the next load
  // waits for them as for any other.
  show_own_holds(*holds_, guard_, true);
  // Open before the turn is free: the next load finds the readers this one
  // kept waiting counted, and closes the guard only after this opened it.
  set_state(*guard_, kOpen, nullptr);
  {
    std::lock_guard<std::mutex> lock(guard_->mutex);
    guard_->turn = nullptr;
  }
  guard_->changed.notify_all();
}

void release_thread_module_holds() {
  ThreadHolds* holds = t_holds;
  if (!holds) return;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    holds->held[i] = nullptr;
    holds->count[i] = 0;
    holds->shown[i].store(nullptr, std::memory_order_release);
  }
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    holds->overflow.clear();
  }
  ++holds->epoch;
}

}  // namespace prolog
