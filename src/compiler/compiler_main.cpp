// prolog-embed-compiler: the program in which the library compiles a
// source, so that nothing the compilation does happens in the host.
//
//   prolog-embed-compiler VERSION STATE ENCODING MODULE SOURCE PARENT TAG MESSAGES
//
// The library starts it for every qcompile (see
// src/package/compiling/helper_compilation.cpp); it is not meant to be run
// by hand. It starts the runtime from the saved state STATE with host texts
// in ENCODING (latin1 or utf8), exactly as a host does, compiles SOURCE
// (an absolute file name, UTF-8) for MODULE (UTF-8) into SOURCE.iq, and
// writes its report (compile_report.h) to descriptor 3. VERSION must be the
// library's report version; PARENT is the process id of the host, whose
// end ends this program too; TAG names the temporary files beside the
// source (see compile_for_host/3 in environment/compiling.pl); MESSAGES is
// "messages" when the host has a message handler, which then gets every
// message the compilation prints (through the report) instead of the
// standard error this program shares with the host, else "no-messages".
//
// The program ends with _exit once it has reported: the runtime is never
// cleaned up, so nothing of its shut-down can go wrong, and a Prolog
// thread the compiled source started ends with it. Output streams are
// flushed first.

#include <SWI-Prolog.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include <prolog/engine.h>
#include <prolog/messages.h>
#include <prolog/swi_interface.h>

#include "bridge/messages/exception_term.h"
#include "bridge/messages/message_text.h"
#include "package/compiling/compile_report.h"
#include "package/compiling/compiled_writer.h"
#include "platform/file_descriptor.h"
#include "platform/spawned_program.h"

namespace {

constexpr int kUsage = 2;

// The exception term as an external record, which the library's runtime
// reads back exactly (strings, big numbers and all), with its message.
std::string exception_report(term_t exception) {
  std::string message;
  try {
    message = prolog::message_text(exception);
  } catch (...) {
    message = prolog::kNoMessageText;
  }
  return prolog::raised_record(prolog::exception_record(exception), message);
}

atom_t utf8_atom(const char* text) { return PL_new_atom_mbchars(REP_UTF8, std::strlen(text), text); }

// Runs the environment's compile_for_host/3 once; the report of its
// outcome.
std::string run_compilation(const char* module, const char* source, const char* tag) {
  const fid_t frame = PL_open_foreign_frame();
  const term_t arguments = PL_new_term_refs(3);
  const term_t kept = PL_new_term_ref();
  if (!frame || !arguments || !kept) return prolog::refused_record("ran out of memory");
  PL_put_atom(arguments, utf8_atom(module));
  PL_put_atom(arguments + 1, utf8_atom(source));
  PL_put_atom(arguments + 2, utf8_atom(tag));
  const predicate_t compile = PL_predicate("compile_for_host", 3, "prolog_embed_environment");
  const qid_t query = PL_open_query(nullptr, PL_Q_CATCH_EXCEPTION | PL_Q_NODEBUG, compile, arguments);
  if (!query) return prolog::refused_record("could not open a query");
  std::string report;
  if (PL_next_solution(query)) {
    report = prolog::succeeded_record();
  } else if (const term_t raised = PL_exception(query)) {
    // The engine clears the exception when the query ends.
    report = exception_report(PL_put_term(kept, raised) ? kept : raised);
  } else {
    report = prolog::failed_record();
  }
  PL_cut_query(query);
  PL_discard_foreign_frame(frame);
  return report;
}

// What a direct load's process would write when it ends: every output
// stream the compilation left open is flushed.
void flush_output_streams() {
  const predicate_t flush = PL_predicate("flush_output_streams", 0, "prolog_embed_environment");
  PL_call_predicate(nullptr, PL_Q_NODEBUG | PL_Q_CATCH_EXCEPTION, flush, 0);
}

// The report's descriptor; messages may come from any Prolog thread, so
// each record is written whole under the lock.
prolog::FileDescriptor g_report;
std::mutex g_report_lock;

void write_record(const std::string& record) {
  const std::lock_guard<std::mutex> lock(g_report_lock);
  g_report.write_all(record);
}

[[noreturn]] void finish(const std::string& outcome) {
  write_record(outcome);
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  // The report reaches the library alone, not programs this one starts.
  if (::fcntl(prolog::SpawnedProgram::kReportDescriptor, F_SETFD, FD_CLOEXEC) != 0) {
    std::cerr << "prolog-embed-compiler: the prolog-embed library runs this program, not a person\n";
    return kUsage;
  }
  g_report = prolog::FileDescriptor(prolog::SpawnedProgram::kReportDescriptor);
  if (argc < 2 || std::strcmp(argv[1], prolog::kCompileReportVersion) != 0 || argc != 9) {
    finish(prolog::refused_record(std::string("is not of the library's version (it reports ") +
                                  prolog::kCompileReportVersion + ")"));
  }
  // A compilation outlives neither its host nor the host's wait for it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (std::to_string(::getppid()) != argv[6]) std::_Exit(kUsage);
  ::close_range(prolog::SpawnedProgram::kReportDescriptor + 1, ~0U, 0);

  const std::string encoding = argv[3];
  if (encoding != "latin1" && encoding != "utf8") {
    finish(prolog::refused_record("was given an unknown text encoding, " + encoding));
  }
  if (std::strcmp(argv[8], "messages") == 0) {
    prolog::set_message_handler([](prolog::message_kind kind, const std::string& text) {
      write_record(prolog::message_record(kind, text));
    });
  }
  try {
    // Never destroyed: the program ends without shutting the runtime down.
    new prolog::CBasePrologEngine(argv[2], encoding == "utf8" ? prolog::text_encoding::utf8
                                                              : prolog::text_encoding::latin1);
  } catch (const PlError& error) {
    finish(prolog::refused_record(std::string("could not start its runtime: ") +
                                  (error.message ? error.message : "no reason given")));
  } catch (const std::exception& error) {
    finish(prolog::refused_record(std::string("could not start its runtime: ") + error.what()));
  }
  // A write beyond the file-size limit fails as one on a full disk does,
  // instead of ending the program (or, through the engine's handler,
  // raising a signal in whatever runs next).
  ::signal(SIGXFSZ, SIG_IGN);
  if (!prolog::register_compiled_writer()) finish(prolog::refused_record("could not register its predicates"));
  const std::string outcome = run_compilation(argv[4], argv[5], argv[7]);
  flush_output_streams();
  finish(outcome);
}
