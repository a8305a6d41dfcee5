// Loads into a module take turns with the library's calls into it.
//
// The engine's reload of a program is not safe for goals that run the
// module's predicates meanwhile: SWI-Prolog 9.0.4 replaces a reloaded
// program one predicate at a time, so such a goal can see some predicates
// old and some new, none at all, or crash the process. So every call the
// library makes into a module, and every walk of a query's solutions from
// its first step to its end, holds that module's guard as a reader, and a
// load through the library holds it alone: a caller sees the whole old
// program or the whole new one.
//
// Readers are many and loads are rare. A reader writes only its own
// thread's record (which guards it holds) and reads the guard's state; the
// loader pays for the ordering with one process-wide memory barrier
// (membarrier) after closing the guard, and then waits for the readers it
// finds to leave. While it waits, a thread that already holds another
// guard may still enter (it may be what the readers wait for); fresh
// callers wait for the load to end.
//
// A thread never waits for itself: a hold taken while it already holds
// that guard counts again, and the loader's own thread passes its guard (a
// directive of the program calling back into the library, a load made from
// inside a step of a query into the same module).

#ifndef PROLOG_SRC_BRIDGE_HANDLES_MODULE_GUARD_H
#define PROLOG_SRC_BRIDGE_HANDLES_MODULE_GUARD_H

#include <SWI-Prolog.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace prolog {

// A module's guard. Readers read only its state; the rest is the loaders'
// (module_guard.cpp).
class ModuleGuard {
 public:
  enum State : int {
    kOpen,     // no load: everyone enters
    kClosing,  // a load waits for the readers it found: only threads inside
               // another hold enter, since those readers may wait for them
    kClosed,   // the load runs: only the loader's own thread enters
  };
  std::atomic<int> state{kOpen};

 protected:
  ModuleGuard() = default;
};

constexpr std::uint32_t kModuleHoldSlots = 8;

// What one thread holds. Only the thread writes its slots; loaders read
// `shown`, which is all they need to know of it. Cache lines of its own, so
// that no other thread's record shares one.
struct alignas(64) ThreadHolds {
  std::atomic<ModuleGuard*> shown[kModuleHoldSlots] = {};
  ModuleGuard* held[kModuleHoldSlots] = {};  // the thread's own view; a held guard may be hidden
  std::uint32_t count[kModuleHoldSlots] = {};
  std::uint32_t slots_in_use = 0;  // slots whose count is not 0
  std::uint64_t epoch = 0;         // counted up when all holds are dropped
  // The guards of the modules the thread met last, by module.
  struct Recent {
    module_t module = nullptr;
    ModuleGuard* guard = nullptr;
  } recent[8];
  // Holds beyond the slots (queries into many modules open at once); under
  // the registry's lock.
  std::vector<ModuleGuard*> overflow;
  ThreadHolds* next = nullptr;
  ThreadHolds* previous = nullptr;

  static std::size_t recent_index(module_t module) {
    return (reinterpret_cast<std::uintptr_t>(module) >> 4) % 8;
  }
  bool holds_other_than(std::uint32_t slot) const;
};

// The calling thread's record; null until it first holds a guard.
// Initial-exec: every call reaches it without a call into the dynamic
// loader.
extern thread_local ThreadHolds* t_module_holds __attribute__((tls_model("initial-exec")));
// Whether loaders make every thread pass a memory barrier (membarrier), so
// that a reader need only keep the compiler from reordering its store of a
// hold and its read of the guard's state.
extern std::atomic<bool> g_module_loader_barrier;

// Between a reader's store of its hold and its read of the guard's state.
inline void reader_fence() {
  if (g_module_loader_barrier.load(std::memory_order_relaxed)) {
    std::atomic_signal_fence(std::memory_order_seq_cst);
  } else {
    std::atomic_thread_fence(std::memory_order_seq_cst);
  }
}

// A reader's hold of one module's guard, taken and given back on the
// calling thread.
class ModuleHold {
 public:
  ModuleHold() = default;
  ~ModuleHold() { release(); }

  ModuleHold(const ModuleHold&) = delete;
  ModuleHold& operator=(const ModuleHold&) = delete;

  // Holds the guard of `module`, waiting while a load into it runs on
  // another thread. Holding it already, the thread counts it again.
  // Throws: std::bad_alloc when the guard cannot be made.
  void acquire(module_t module);

  // Gives the hold back. Nothing happens when none is held, or when the
  // thread's holds went with its engine (release_thread_module_holds).
  void release();

 private:
  void acquire_slowly(module_t module);
  void wait_for_load();
  void release_slowly(ThreadHolds* holds);

  ThreadHolds* holds_ = nullptr;
  ModuleGuard* guard_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint64_t epoch_ = 0;
};

// Inline, for the calls hold a guard each: a thread that holds nothing and
// met the module last time takes its first slot.
inline void ModuleHold::acquire(module_t module) {
  ThreadHolds* holds = t_module_holds;
  if (holds && holds->slots_in_use == 0) {
    const ThreadHolds::Recent& recent = holds->recent[ThreadHolds::recent_index(module)];
    if (recent.module == module) {
      ModuleGuard* guard = recent.guard;
      holds->held[0] = guard;
      holds->count[0] = 1;
      holds->slots_in_use = 1;
      holds->shown[0].store(guard, std::memory_order_relaxed);
      reader_fence();
      holds_ = holds;
      guard_ = guard;
      slot_ = 0;
      epoch_ = holds->epoch;
      if (guard->state.load(std::memory_order_relaxed) != ModuleGuard::kOpen) wait_for_load();
      return;
    }
  }
  acquire_slowly(module);
}

inline void ModuleHold::release() {
  ThreadHolds* holds = holds_;
  if (!holds) return;
  holds_ = nullptr;
  if (holds != t_module_holds || holds->epoch != epoch_ || slot_ >= kModuleHoldSlots) {
    release_slowly(holds);
    return;
  }
  if (--holds->count[slot_] == 0) {
    holds->held[slot_] = nullptr;
    --holds->slots_in_use;
    holds->shown[slot_].store(nullptr, std::memory_order_release);
  }
}

// The guard of `module` held as a reader for the scope.
class ModuleReadScope {
 public:
  explicit ModuleReadScope(module_t module) { hold_.acquire(module); }

  ModuleReadScope(const ModuleReadScope&) = delete;
  ModuleReadScope& operator=(const ModuleReadScope&) = delete;

 private:
  ModuleHold hold_;
};

// The guard of the module named `module` (made when it does not exist) held
// alone for the scope. Loads into one module take turns; then the load
// waits until the calls and walks into the module on other threads have
// ended, at most `wait`, while new ones wait for it.
// Throws: prolog::exception, loading nothing, when the module is still in
// use after `wait`; std::bad_alloc.
class ModuleLoadScope {
 public:
  ModuleLoadScope(const std::string& module, std::chrono::milliseconds wait);
  ~ModuleLoadScope();

  ModuleLoadScope(const ModuleLoadScope&) = delete;
  ModuleLoadScope& operator=(const ModuleLoadScope&) = delete;

 private:
  ModuleGuard* guard_;
  ThreadHolds* holds_;
  bool outer_;  // false for a load nested in one into the same module
};

// Drops every hold of the calling thread: its engine is about to go, and
// with it the queries that held them, which can never step again.
void release_thread_module_holds();

}  // namespace prolog

#endif  // PROLOG_SRC_BRIDGE_HANDLES_MODULE_GUARD_H
