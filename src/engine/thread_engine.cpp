#include <prolog/engine.h>

#include <SWI-Prolog.h>

#include <mutex>

#include "bridge/handles/attached_engine.h"
#include "bridge/handles/handle_cache.h"
#include "bridge/handles/module_guard.h"
#include "engine/host_predicates.h"
#include "engine/runtime_status.h"

namespace prolog {
namespace {

// Engines this library attached to the calling thread and has not yet
// destroyed. SWI-Prolog counts attachments of one thread itself; this count
// tells an engine the library attached from one it found already there.
thread_local int t_library_attachments = 0;

// SWI-Prolog 9.0.4 keeps the slots of ended engines on a lock-free free
// list that is not safe against one thread taking a slot while another
// gives one back (an ABA race): threads that attach and destroy engines at
// the same moment corrupt it, and the engine then aborts the process
// ("alloc_thread: Assertion failed"). The library's attachments and
// destructions take turns on this mutex; they take microseconds.
std::mutex& engine_slots_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

class PROLOG_EMBED_LOCAL CPrologEngine::Impl {
 public:
  Impl() {
    if (!runtime_running()) {
      throw PlError("cannot attach a Prolog engine: the Prolog runtime is not running");
    }
    // The thread that started the runtime, or one the host attached itself,
    // already has an engine that is not ours to destroy (destroying the
    // start-up thread's engine crashes the process).
    if (t_library_attachments == 0 && PL_thread_self() >= 0) {
      count_engine_holder(1);
      return;
    }
    int attached;
    {
      const std::lock_guard<std::mutex> turn(engine_slots_mutex());
      attached = PL_thread_attach_engine(nullptr);
    }
    if (attached < 0) {
      throw PlError("the Prolog runtime refused to attach an engine to this thread");
    }
    ++t_library_attachments;
    attached_ = true;
    count_engine_holder(1);
  }

  ~Impl() {
    count_engine_holder(-1);
    if (!attached_) return;
    --t_library_attachments;
    // The thread's cached atoms are given back while its engine is there.
    release_thread_handles();
    // Queries left open on the engine can never step again: a load into
    // their modules must not wait for them.
    release_thread_module_holds();
    forget_attached_engine();
    const std::lock_guard<std::mutex> turn(engine_slots_mutex());
    PL_thread_destroy_engine();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

 private:
  bool attached_ = false;
};

CPrologEngine::CPrologEngine() : impl_(new Impl) {}

CPrologEngine::CPrologEngine(const boost::filesystem::path&) : CPrologEngine() {}

CPrologEngine::CPrologEngine(const std::filesystem::path&) : CPrologEngine() {}

CPrologEngine::CPrologEngine(const std::string&) : CPrologEngine() {}

CPrologEngine::CPrologEngine(const char*) : CPrologEngine() {}

CPrologEngine::~CPrologEngine() = default;

}  // namespace prolog
