// Resident memory of attached threads: the library's (CPrologEngine and one
// query through CInterpreter) against the raw C API's (PL_thread_attach_engine
// and the same query), one side a process, so that neither inherits the
// other's freed memory.
//
//     prolog_embed_thread_memory library|raw [THREADS]
//
// Starts the runtime, warms the side up on one thread that comes and goes,
// then starts THREADS threads (100 by default) that each attach, make one
// call and wait; with all of them waiting it reads the process's resident
// set, and prints one JSON object: the resident kibibytes a thread added.
// bench/ratio_tables.py runs both sides in turns and reports the ratio.

#include <SWI-Prolog.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <prolog/engine.h>
#include <prolog/interpreter.h>

#include "program_loader.h"

namespace {

const char kModule[] = "bench_thread_memory";

long resident_kilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a C programmer writes for one call on a thread of its own: handles
// made from text, the call, and the engine given back at the end.
class RawThread {
 public:
  RawThread() : attached_(PL_thread_attach_engine(nullptr) >= 0) {}
  ~RawThread() {
    if (attached_) PL_thread_destroy_engine();
  }
  RawThread(const RawThread&) = delete;
  RawThread& operator=(const RawThread&) = delete;

  bool call() {
    if (!attached_) return false;
    const fid_t frame = PL_open_foreign_frame();
    const term_t arguments = PL_new_term_refs(2);
    PL_put_atom_chars(arguments, "key_7");
    PL_put_atom_chars(arguments + 1, "value_7");
    const predicate_t item = PL_predicate("item", 2, kModule);
    const qid_t query = PL_open_query(nullptr, PL_Q_CATCH_EXCEPTION, item, arguments);
    const int found = PL_next_solution(query);
    PL_cut_query(query);
    PL_discard_foreign_frame(frame);
    return found == TRUE;
  }

 private:
  bool attached_;
};

class LibraryThread {
 public:
  LibraryThread() : engine_("") {}
  bool call() { return interpreter_.query(kModule, "item", {"key_7", "value_7"}); }

 private:
  prolog::CPrologEngine engine_;
  prolog::CInterpreter interpreter_;
};

// Threads that have made their call wait here until the count is read.
class Gate {
 public:
  void arrive() {
    std::unique_lock<std::mutex> lock(mutex_);
    ++arrived_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  void wait_for(int count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return arrived_ >= count; });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool open_ = false;
};

template <typename Side>
int measure(const char* side, int threads) {
  bool all = true;
  std::mutex all_mutex;
  const auto one_call = [&] {
    Side thread;
    const bool found = thread.call();
    std::lock_guard<std::mutex> lock(all_mutex);
    all &= found;
  };
  // Code and data touched once per process are not a thread's.
  std::thread(one_call).join();

  Gate gate;
  const long before = resident_kilobytes();
  std::vector<std::thread> running;
  for (int i = 0; i < threads; ++i) {
    running.emplace_back([&] {
      Side thread;
      const bool found = thread.call();
      {
        std::lock_guard<std::mutex> lock(all_mutex);
        all &= found;
      }
      gate.arrive();
    });
  }
  gate.wait_for(threads);
  const long during = resident_kilobytes();
  gate.open();
  for (std::thread& thread : running) thread.join();
  if (!all) {
    std::fprintf(stderr, "a call failed\n");
    return 1;
  }
  std::printf("{\"side\": \"%s\", \"threads\": %d, \"kib_per_thread\": %.2f}\n", side, threads,
              static_cast<double>(during - before) / threads);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool library = argc >= 2 && std::strcmp(argv[1], "library") == 0;
  const bool raw = argc >= 2 && std::strcmp(argv[1], "raw") == 0;
  const int threads = argc >= 3 ? std::atoi(argv[2]) : 100;
  if ((!library && !raw) || threads <= 0) {
    std::fprintf(stderr, "usage: %s library|raw [THREADS]\n", argv[0]);
    return 2;
  }
  prolog::CBasePrologEngine runtime(PROLOG_EMBED_BENCH_STATE);
  prolog_bench::load_once(kModule, prolog_bench::item_table(0, 99));
  return library ? measure<LibraryThread>("library", threads) : measure<RawThread>("raw", threads);
}
