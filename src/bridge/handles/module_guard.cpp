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

// The loaders' part of a guard.
class GuardedModule : public ModuleGuard {
 public:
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

constexpr int kOpen = ModuleGuard::kOpen;
constexpr int kClosing = ModuleGuard::kClosing;
constexpr int kClosed = ModuleGuard::kClosed;
constexpr std::uint32_t kSlots = kModuleHoldSlots;
// The slot number of a hold kept in the thread's overflow list.
constexpr std::uint32_t kOverflowSlot = kSlots;

GuardedModule& control(ModuleGuard& guard) { return static_cast<GuardedModule&>(guard); }

}  // namespace

bool ThreadHolds::holds_other_than(std::uint32_t slot) const {
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    if (i != slot && count[i] != 0) return true;
  }
  return slot != kOverflowSlot ? !overflow.empty() : overflow.size() > 1;
}

thread_local ThreadHolds* t_module_holds __attribute__((tls_model("initial-exec"))) = nullptr;
std::atomic<bool> g_module_loader_barrier{false};

namespace {

using Clock = std::chrono::steady_clock;

// Every thread's record, for loaders to look through.
std::mutex g_registry_mutex;
ThreadHolds* g_registry = nullptr;

std::mutex g_guards_mutex;
std::unordered_map<module_t, GuardedModule*>* g_guards = nullptr;  // never freed: guards outlive every thread

// membarrier (Linux 4.14 on) is set up once, before the first guard
// exists; without it readers use a full fence.
std::once_flag g_barrier_once;

void set_up_loader_barrier() {
  std::call_once(g_barrier_once, [] {
    if (syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0) {
      g_module_loader_barrier.store(true);
    }
  });
}

// After it: every reader either shows its hold to the loader, or reads the
// state the loader set before it.
void loader_barrier() {
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (g_module_loader_barrier.load(std::memory_order_relaxed)) {
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
  }
}

struct HoldsOwner {
  ~HoldsOwner() {
    if (!t_module_holds) return;
    {
      std::lock_guard<std::mutex> lock(g_registry_mutex);
      if (t_module_holds->previous) t_module_holds->previous->next = t_module_holds->next;
      else g_registry = t_module_holds->next;
      if (t_module_holds->next) t_module_holds->next->previous = t_module_holds->previous;
    }
    delete t_module_holds;
    t_module_holds = nullptr;
  }
};

ThreadHolds& thread_holds() {
  if (t_module_holds) return *t_module_holds;
  thread_local HoldsOwner owner;
  ThreadHolds* holds = new ThreadHolds;
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    holds->next = g_registry;
    if (g_registry) g_registry->previous = holds;
    g_registry = holds;
  }
  t_module_holds = holds;
  return *holds;
}

GuardedModule& guard_for(ThreadHolds& holds, module_t module) {
  ThreadHolds::Recent& recent = holds.recent[ThreadHolds::recent_index(module)];
  if (recent.module == module) return control(*recent.guard);
  GuardedModule* guard;
  {
    std::lock_guard<std::mutex> lock(g_guards_mutex);
    if (!g_guards) {
      set_up_loader_barrier();
      g_guards = new std::unordered_map<module_t, GuardedModule*>;
    }
    GuardedModule*& entry = (*g_guards)[module];
    if (!entry) entry = new GuardedModule;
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

bool admitted(const ThreadHolds& holds, std::uint32_t slot, const GuardedModule& guard, int state) {
  return state == kOpen || guard.loader.load(std::memory_order_relaxed) == &holds ||
         (state == kClosing && holds.holds_other_than(slot));
}

// The hold in `slot` is shown and the guard was not open: waits, the hold
// hidden meanwhile, until the thread may run in the module.
void wait_for_admission(ThreadHolds& holds, std::uint32_t slot, GuardedModule& guard) {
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

void set_state(GuardedModule& guard, int state, const ThreadHolds* loader) {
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
bool close_guard(GuardedModule& guard, const ThreadHolds& self, Clock::time_point deadline) {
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

void ModuleHold::acquire_slowly(module_t module) {
  ThreadHolds& holds = thread_holds();
  GuardedModule& guard = guard_for(holds, module);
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
    ++holds.slots_in_use;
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
  if (guard.state.load(std::memory_order_relaxed) != kOpen) wait_for_admission(holds, free_slot, guard);
}

void ModuleHold::wait_for_load() { wait_for_admission(*holds_, slot_, control(*guard_)); }

void ModuleHold::release_slowly(ThreadHolds* holds) {
  // A hold outlives its thread's engine, or is given back on another
  // thread, only by a host's mistake; the holds went with the engine.
  if (holds != t_module_holds || holds->epoch != epoch_) return;
  hide_overflow(*holds, guard_);
}

ModuleLoadScope::ModuleLoadScope(const std::string& module, std::chrono::milliseconds wait)
    : holds_(&thread_holds()) {
  require_attached_engine();
  GuardedModule& guard = guard_for(*holds_, named_module(module));
  guard_ = &guard;
  const Clock::time_point deadline = Clock::now() + wait;
  std::unique_lock<std::mutex> lock(guard.mutex);
  if (guard.turn == holds_) {
    // A load made while this thread loads into the module already.
    outer_ = false;
    return;
  }
  show_own_holds(*holds_, guard_, false);
  guard.changed.wait(lock, [&] { return guard.turn == nullptr; });
  guard.turn = holds_;
  lock.unlock();
  outer_ = true;
  if (close_guard(guard, *holds_, deadline)) return;
  show_own_holds(*holds_, guard_, true);
  {
    std::lock_guard<std::mutex> relock(guard.mutex);
    guard.turn = nullptr;
  }
  guard.changed.notify_all();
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
  GuardedModule& guard = control(*guard_);
  set_state(guard, kOpen, nullptr);
  {
    std::lock_guard<std::mutex> lock(guard.mutex);
    guard.turn = nullptr;
  }
  guard.changed.notify_all();
}

void release_thread_module_holds() {
  ThreadHolds* holds = t_module_holds;
  if (!holds) return;
  for (std::uint32_t i = 0; i < kSlots; ++i) {
    holds->held[i] = nullptr;
    holds->count[i] = 0;
    holds->shown[i].store(nullptr, std::memory_order_release);
  }
  holds->slots_in_use = 0;
  {
    std::lock_guard<std::mutex> lock(g_registry_mutex);
    holds->overflow.clear();
  }
  ++holds->epoch;
}

}  // namespace prolog
