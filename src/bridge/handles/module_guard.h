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

#include <chrono>
#include <cstdint>
#include <string>

namespace prolog {

class ModuleGuard;
struct ThreadHolds;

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
  ThreadHolds* holds_ = nullptr;
  ModuleGuard* guard_ = nullptr;
  std::uint32_t slot_ = 0;
  std::uint64_t epoch_ = 0;
};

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
