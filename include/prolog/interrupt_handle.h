/// @file
/// Stopping a thread's running Prolog call from another thread.
///
///   prolog::CInterruptHandle handle;       // on the worker thread
///   // hand a copy to a watchdog thread, which may call
///   handle.interrupt();                    // the worker's call ends

#ifndef PROLOG_INTERRUPT_HANDLE_H
#define PROLOG_INTERRUPT_HANDLE_H

#include <memory>

#include <prolog/export.h>

namespace prolog {

/// A handle on the Prolog calls of the thread that made it: interpreter
/// operations and query steps. interrupt(), called from any thread, stops
/// the call running on that thread at that moment: it ends with
/// prolog::exception carrying the engine's message for '$aborted'
/// ("Execution Aborted"), which the goal's own catch/3 cannot swallow, and
/// the engine, the thread and the database stay usable. When no call is
/// running, nothing happens: a later call is not affected.
///
/// Thread-safety: a value; copies share one handle and may be used on any
/// thread at once. A handle outliving its thread stops nothing.
///
/// Throws: std::bad_alloc from the constructor when memory runs out;
/// nothing else.
class PROLOG_EMBED_API CInterruptHandle {
 public:
  /// A handle on the calling thread's calls. The thread need not have an
  /// engine yet.
  CInterruptHandle();
  ~CInterruptHandle();
  /// A copy: the same handle, on the same thread's calls.
  CInterruptHandle(const CInterruptHandle& other);
  /// Makes this a copy of `other`.
  CInterruptHandle& operator=(const CInterruptHandle& other);

  /// Asks the call running on the handle's thread to stop, if there is one.
  /// True when a call was running and has been asked; it stops at its next
  /// safe point (the next call of a predicate, or at once from a blocking
  /// wait such as sleep/1).
  bool interrupt() const;

  class Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace prolog

#endif  // PROLOG_INTERRUPT_HANDLE_H
