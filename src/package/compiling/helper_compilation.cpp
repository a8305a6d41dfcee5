#include "package/compiling/helper_compilation.h"

#include <SWI-Prolog.h>
#include <limits.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>

#include "bridge/encoding/string_buffer_mark.h"
#include "bridge/encoding/text_encoding.h"
#include "bridge/messages/host_messages.h"
#include "bridge/messages/message_text.h"
#include "package/compiling/compile_report.h"
#include "package/compiling/compiler_program.h"
#include "package/scratch/stale_files.h"
#include "platform/spawned_program.h"

namespace prolog {
namespace {

// How long the wait for the program's report lasts before the thread's
// stop requests are looked at again; a goal limit or an interrupt ends the
// compilation within this.
constexpr std::chrono::milliseconds kStopCheckInterval{20};

std::mutex g_state_mutex;
std::string g_saved_state;

std::string saved_state() {
  const std::lock_guard<std::mutex> lock(g_state_mutex);
  return g_saved_state;
}

// The whole text of an atom in UTF-8; false (an exception pending) when
// `term` is no atom.
bool utf8_atom_text(term_t term, std::string& text) {
  const StringBufferMark mark;
  char* chars = nullptr;
  std::size_t length = 0;
  if (!PL_get_nchars(term, &length, &chars, CVT_ATOM | REP_UTF8 | BUF_STACK | CVT_EXCEPTION)) return false;
  text.assign(chars, length);
  return true;
}

// Raises error(Formal, context(qcompile/1, Message)), where Formal is built
// by `formal` into the term it is given.
template <typename Formal>
foreign_t raise_compile_error(Formal formal, const std::string& message) {
  const term_t parts = PL_new_term_refs(2);
  const term_t error = PL_new_term_ref();
  if (!parts || !error || !formal(parts) ||
      !PL_put_chars(parts + 1, PL_ATOM | REP_MB, message.size(), message.data()) ||
      !PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2, PL_TERM, parts, PL_FUNCTOR_CHARS, "context", 2,
                     PL_FUNCTOR_CHARS, "/", 2, PL_CHARS, "qcompile", PL_INT, 1, PL_TERM, parts + 1)) {
    return FALSE;
  }
  return PL_raise_exception(error);
}

foreign_t raise_missing_program(const CompilerProgram& program) {
  std::string message = "the compiler program of prolog-embed";
  if (program.tried.size() > 1) {
    message += "; also looked for";
    for (std::size_t i = 0; i + 1 < program.tried.size(); ++i) message += " " + program.tried[i];
  }
  message += "; the environment variable " + std::string(kCompilerProgramVariable) + " can name it";
  const std::string& shown = program.tried.back();
  return raise_compile_error(
      [&](term_t formal) {
        return PL_unify_term(formal, PL_FUNCTOR_CHARS, "existence_error", 2, PL_CHARS, "file", PL_NCHARS,
                             shown.size(), shown.data());
      },
      message);
}

// error(compiler_program(Why), context(qcompile/1, _)): what went wrong
// with the program itself (the environment gives it its message).
foreign_t raise_program_error(const std::string& why) {
  const term_t error = PL_new_term_ref();
  const term_t text = PL_new_term_ref();
  if (!error || !text || !PL_put_chars(text, PL_ATOM | REP_MB, why.size(), why.data()) ||
      !PL_unify_term(error, PL_FUNCTOR_CHARS, "error", 2, PL_FUNCTOR_CHARS, "compiler_program", 1, PL_TERM,
                     text, PL_FUNCTOR_CHARS, "context", 2, PL_FUNCTOR_CHARS, "/", 2, PL_CHARS, "qcompile",
                     PL_INT, 1, PL_VARIABLE)) {
    return FALSE;
  }
  return PL_raise_exception(error);
}

std::string how_it_ended(int status) {
  if (status == -1) return "ended";
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = ::strsignal(signal);
    return "ended on signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  return "ended with status " + std::to_string(WEXITSTATUS(status));
}

// Raises the compilation's exception in this runtime. The term read back
// is raised as it is when this runtime makes the same message of it;
// otherwise (a message of a library the compilation loaded, a term that
// cannot travel) an exception whose message is the program's text.
foreign_t raise_compilation_exception(const CompileReport& report) {
  const term_t error = PL_new_term_ref();
  if (!error) return FALSE;
  if (!report.error_term.empty() && PL_recorded_external(report.error_term.data(), error)) {
    bool same = false;
    try {
      same = message_text(error) == report.message;
    } catch (...) {
    }
    if (same) return PL_raise_exception(error);
  }
  const term_t text = PL_new_term_ref();
  if (!text || !put_text_string(text, report.message) ||
      !PL_unify_term(error, PL_FUNCTOR_CHARS, "prolog_embed_compile_error", 1, PL_TERM, text)) {
    return FALSE;
  }
  return PL_raise_exception(error);
}

// A message the compilation printed, for the host's handler; to standard
// error, as the engine would print it, when the handler throws.
void deliver_message(message_kind kind, const std::string& text) {
  if (!deliver_host_message(kind, text)) std::fprintf(stderr, "%s\n", text.c_str());
}

// The tag of a compilation's temporary files: this process's id and a
// number of its own, so that two compilations of one source at once never
// share a name.
std::string new_compilation_tag() {
  static std::atomic<unsigned long> last{0};
  return std::to_string(::getpid()) + "-" + std::to_string(++last);
}

// Removes what the program left beside the source when it did not end
// normally (it was ended, or crashed).
void remove_leftovers(term_t source, const std::string& tag) {
  char* name = nullptr;
  if (PL_get_file_name(source, &name, 0)) {
    remove_partials_of(name, tag);
  } else {
    PL_clear_exception();
  }
}

foreign_t compile_with_program(term_t module, term_t source) {
  std::string module_text, source_text;
  if (!utf8_atom_text(module, module_text) || !utf8_atom_text(source, source_text)) return FALSE;
  const std::string state = saved_state();
  if (state.empty()) {
    return raise_program_error("the runtime was not started by prolog::CBasePrologEngine, so there is "
                               "no saved state to start the compiler program from");
  }
  const CompilerProgram program = find_compiler_program();
  if (program.path.empty()) return raise_missing_program(program);

  const std::string tag = new_compilation_tag();
  // The host's handler, when it has one, gets the messages the compilation
  // prints, here on the thread that asked for it; without one the program
  // prints them to the standard error it shares with the host.
  const bool forward_messages = host_handles_messages();
  CompileReportReader reader(deliver_message);
  std::string arrived;
  int status = -1;
  {
    std::unique_ptr<SpawnedProgram> compiler;
    try {
      compiler.reset(new SpawnedProgram(
          program.path, {program.path, kCompileReportVersion, state, host_text_is_latin1() ? "latin1" : "utf8",
                         module_text, source_text, std::to_string(::getpid()), tag,
                         forward_messages ? "messages" : "no-messages"}));
    } catch (const std::system_error& error) {
      return raise_program_error(std::string("cannot be started: ") + error.code().message());
    }
    while (compiler->read_report(arrived, kStopCheckInterval)) {
      reader.add(arrived.data(), arrived.size());
      arrived.clear();
      if (PL_handle_signals() < 0) {
        // A time limit or an interrupt: its exception is pending.
        compiler->kill();
        remove_leftovers(source, tag);
        return FALSE;
      }
    }
    status = compiler->wait();
  }

  const CompileReport report = reader.outcome();
  switch (report.outcome) {
    case CompileReport::Outcome::succeeded:
      return TRUE;
    case CompileReport::Outcome::failed:
      return FALSE;
    case CompileReport::Outcome::raised:
      return raise_compilation_exception(report);
    case CompileReport::Outcome::refused:
      return raise_program_error(report.failure);
    case CompileReport::Outcome::incomplete:
      break;
  }
  remove_leftovers(source, tag);
  return raise_program_error(how_it_ended(status) + " before it reported");
}

foreign_t compile_in_helper(term_t module, term_t source) {
  try {
    return compile_with_program(module, source);
  } catch (...) {
    // Nothing may unwind into the engine; memory ran out.
    return PL_resource_error("memory");
  }
}

}  // namespace

void set_compiler_saved_state(const std::string& state) {
  std::string absolute = state;
  char directory[PATH_MAX];
  if (!state.empty() && state[0] != '/' && ::getcwd(directory, sizeof directory)) {
    absolute = std::string(directory) + "/" + state;
  }
  const std::lock_guard<std::mutex> lock(g_state_mutex);
  g_saved_state = absolute;
}

bool register_helper_compilation() {
  return PL_register_foreign_in_module("prolog_embed_environment", "compile_in_helper", 2,
                                       reinterpret_cast<pl_function_t>(compile_in_helper), 0) != 0;
}

}  // namespace prolog
