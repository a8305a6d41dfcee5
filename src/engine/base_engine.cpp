#include <prolog/engine.h>

#include <SWI-Prolog.h>

#include <cstring>

#include "bridge/encoding/text_encoding.h"
#include "bridge/handles/handle_cache.h"
#include "engine/argument_encoding.h"
#include "engine/host_predicates.h"
#include "engine/runtime_status.h"
#include "engine/saved_state_probe.h"
#include "package/compiled/compiled_checksum.h"
#include "package/compiling/helper_compilation.h"
#include "package/loading/compiled_program.h"
#include "package/loading/load_stops.h"

namespace prolog {
namespace {

// The runtime may keep the argument pointers it was started with, so the
// texts live as long as the process.
char kNoProgramName[] = "";
char kStateOption[] = "-x";
char kQuietOption[] = "-q";

// "failed to initialise" stays first, as hosts may match it; then the path
// and what is wrong with it.
[[noreturn]] void refuse_start(const std::string& path, const char* why) {
  throw PlError(("failed to initialise: the saved state \"" + path + "\" " + why).c_str());
}

const char* problem_text(StateProblem problem) {
  switch (problem) {
    case StateProblem::missing:
      return "does not exist";
    case StateProblem::not_regular:
      return "is not a regular file";
    case StateProblem::unreadable:
      return "cannot be read";
    case StateProblem::not_state:
      return "is not a saved state";
    case StateProblem::none:
      break;
  }
  return "cannot be used";
}

// Stops the engine's gc thread and has garbage collected by the threads
// that make it from here on. PL_cleanup ends the engine's threads, and the
// gc thread, busy with atoms or clauses, could crash while the runtime was
// torn down under it, or fail to stop in time ("Failed to stop Prolog
// threads"). Joining it before shutting down leaves no thread to stop.
void stop_gc_thread() {
  if (PL_thread_self() < 0) return;
  const fid_t frame = PL_open_foreign_frame();
  if (!frame) return;
  const predicate_t stop = PL_predicate("set_prolog_gc_thread", 1, "system");
  const term_t status = PL_new_term_ref();
  if (status && PL_put_atom_chars(status, "false")) {
    PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION, stop, status);
  }
  PL_discard_foreign_frame(frame);
}

// Sources the engine loads are read as UTF-8, as the host's texts are: a
// rule about 'Zoë' in a UTF-8 file then matches the host's "Zoë".
void read_sources_as_utf8() {
  if (!PL_set_prolog_flag("encoding", PL_ATOM, "utf8")) {
    PL_clear_exception();
    throw PlError("the Prolog runtime cannot read its sources as UTF-8");
  }
}

}  // namespace

// The start-up arguments and the engine object. The vector and the path
// copy stay unchanged while the runtime runs and are released only after it
// has been cleaned up.
class PROLOG_EMBED_LOCAL CBasePrologEngine::Impl {
 public:
  explicit Impl(const std::string& state)
      : argc_(4),
        path_length_(state.size() + 1),
        argv_(new char*[argc_ + 1]),
        path_copy_(new char[path_length_]) {
    std::memcpy(path_copy_.get(), state.c_str(), path_length_);
    argv_[0] = kNoProgramName;
    argv_[1] = kStateOption;
    argv_[2] = path_copy_.get();
    argv_[3] = kQuietOption;
    argv_[4] = nullptr;
    engine_.reset(new PlEngine(argc_, argv_.get()));
  }

  // The runtime is cleaned up as the engine's own halt/1 does it, without
  // giving its memory back piece by piece: that reclaim frees the closure
  // of a wrapped predicate twice (the environment wraps the system's
  // thread_exit/1, thread_join/2 and with_mutex/2), and the process is
  // about to end, as the runtime starts only once.
  ~Impl() {
    stop_gc_thread();
    PL_cleanup(PL_CLEANUP_NO_RECLAIM_MEMORY);
    engine_.reset();  // its PL_cleanup finds the runtime cleaned up already
    argv_.reset();
    path_copy_.reset();
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

 private:
  int argc_;
  std::size_t path_length_;
  std::unique_ptr<char*[]> argv_;
  std::unique_ptr<char[]> path_copy_;
  std::unique_ptr<PlEngine> engine_;
};

CBasePrologEngine::CBasePrologEngine(const boost::filesystem::path& state)
    : CBasePrologEngine(state, text_encoding::latin1) {}

CBasePrologEngine::CBasePrologEngine(const boost::filesystem::path& state,
                                     text_encoding encoding)
    : CBasePrologEngine(state.string(), encoding) {}

CBasePrologEngine::CBasePrologEngine(const std::filesystem::path& state)
    : CBasePrologEngine(state.string(), text_encoding::latin1) {}

CBasePrologEngine::CBasePrologEngine(const std::filesystem::path& state, text_encoding encoding)
    : CBasePrologEngine(state.string(), encoding) {}

CBasePrologEngine::CBasePrologEngine(const std::string& state)
    : CBasePrologEngine(state, text_encoding::latin1) {}

CBasePrologEngine::CBasePrologEngine(const char* state)
    : CBasePrologEngine(std::string(state ? state : ""), text_encoding::latin1) {}

CBasePrologEngine::CBasePrologEngine(const char* state, text_encoding encoding)
    : CBasePrologEngine(std::string(state ? state : ""), encoding) {}

CBasePrologEngine::CBasePrologEngine(const std::string& text, text_encoding encoding) {
  switch (claim_runtime_start()) {
    case RuntimeStatus::never_started:
      break;
    case RuntimeStatus::shut_down:
      throw PlError("the Prolog runtime was shut down in this process and cannot be started again");
    default:
      throw PlError("the Prolog runtime is already running in this process");
  }
  if (PL_is_initialised(nullptr, nullptr)) {
    settle_runtime_start(RuntimeStatus::never_started);
    throw PlError("the Prolog runtime is already running in this process");
  }
  // SWI-Prolog aborts the process on a state it cannot use, or a path it
  // cannot decode, instead of failing, so such a start never reaches it.
  const StateProblem problem = saved_state_problem(text);
  if (problem != StateProblem::none) {
    settle_runtime_start(RuntimeStatus::never_started);
    refuse_start(text, problem_text(problem));
  }
  if (!runtime_can_decode_argument(text)) {
    settle_runtime_start(RuntimeStatus::never_started);
    refuse_start(text, "has a name the runtime cannot decode in the locale's character encoding");
  }
  set_host_text_encoding(encoding);
  try {
    impl_.reset(new Impl(text));
    if (!register_checksum_predicate() || !register_compiled_program_predicate() || !register_load_stop_predicates() ||
        !register_host_predicates() || !register_helper_compilation()) {
      throw PlError("the Prolog runtime refused the library's predicates");
    }
    mark_runtime_start_thread();
    // Compilations run in a program started from the same state.
    set_compiler_saved_state(text);
    if (encoding == text_encoding::utf8) read_sources_as_utf8();
  } catch (const PlError&) {
    settle_runtime_start(RuntimeStatus::shut_down);
    refuse_start(text, "was refused by the Prolog runtime");
  } catch (...) {
    settle_runtime_start(RuntimeStatus::shut_down);
    throw;
  }
  settle_runtime_start(RuntimeStatus::running);
}

CBasePrologEngine::~CBasePrologEngine() {
  mark_runtime_shut_down();
  release_handles_for_shutdown();
  impl_.reset();
}

}  // namespace prolog
