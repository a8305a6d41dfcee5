#include <prolog/interpreter.h>

#include "bridge/calls/engine_limits.h"
#include "bridge/calls/file_names.h"
#include "bridge/calls/frame_call.h"
#include "bridge/calls/goal_limit_scope.h"
#include "bridge/calls/host_time_limit.h"
#include "bridge/calls/predicate_names.h"
#include "bridge/handles/module_guard.h"
#include "bridge/messages/host_messages.h"
#include "interpreter/goal_runner.h"
#include "interpreter/goal_text.h"
#include "package/compiling/package_compiling.h"
#include "package/loading/package_loading.h"
#include "package/loading/shared_load.h"
#include "package/names/package_extensions.h"

namespace prolog {
namespace {

const std::string kSaveOptions = "[stand_alone(false)]";

// How long a load waits for the calls and queries into its module on other
// threads to end, when the interpreter sets no time limit. Calls end within
// microseconds; a query walking its solutions holds the module until it is
// exhausted, cut or destroyed, and a host that leaves one open must not
// hold every later call into the module off for ever.
constexpr std::chrono::milliseconds kLoadWait{10000};

// True when the text after the last "." of the whole name (directories
// included) is exactly "iq".
bool names_compiled_file(const std::string& file) {
  const std::size_t dot = file.rfind('.');
  return dot != std::string::npos && file.compare(dot, std::string::npos, kCompiledExtension) == 0;
}

// Refuses, before any goal text is built, a fact or pattern of more
// arguments than a predicate can have: the text of retractall(p, {}, 2^31-1)
// alone would take gigabytes.
void require_fact_arity(long arity) {
  if (procedure_arity_allowed(arity < 0 ? 0 : arity)) return;
  run_in_frame([&](RaisedException&) {
    require_procedure_arity(arity < 0 ? 0 : arity);
    return true;
  });
}

}  // namespace

namespace base {
IInterpreter::~IInterpreter() = default;
}  // namespace base

CInterpreter::CInterpreter() : impl_(new Impl) {}

CInterpreter::~CInterpreter() = default;

bool CInterpreter::consult(const std::string& module, const std::string& file) {
  const GoalLimitScope limit(impl_->time_limit);
  require_file_name(file);
  // A load of this file into this module already running on another
  // thread stands for this one, as in the engine's own loads of a file.
  return share_load(module, file, impl_->time_limit, [&] {
    // Calls and queries into the module on other threads see the program
    // as it was before the load or as it is after, never a part of it.
    const ModuleLoadScope loading(module, impl_->time_limit.count() > 0 ? impl_->time_limit : kLoadWait);
    if (names_compiled_file(file)) return consult_compiled_file(module, file);
    return consult_package(module, file);
  });
}

bool CInterpreter::assertz(const std::string& module, const std::string& predicate,
                           const std::vector<std::string>& args) {
  const GoalLimitScope limit(impl_->time_limit);
  require_fact_arity(static_cast<long>(args.size()));
  return impl_->call_goal(module, kAssertzPredicate, fact_text(predicate, args), predicate, args,
                          static_cast<int>(args.size()));
}

bool CInterpreter::retractall(const std::string& module, const std::string& predicate,
                              const std::vector<std::string>& args, int arity) {
  const GoalLimitScope limit(impl_->time_limit);
  const long count = static_cast<long>(args.size());
  require_fact_arity(count > arity ? count : arity);
  return impl_->call_goal(module, kRetractallPredicate, pattern_text(predicate, args, arity),
                          predicate, args, static_cast<int>(count > arity ? count : arity));
}

bool CInterpreter::query(const std::string& module, const std::string& predicate,
                         const std::vector<std::string>& args) {
  // The goal runner applies the time limit itself, inside the call's frame.
  // A goal's error is thrown from here: the unwinder then walks only this
  // frame on its way to the host's.
  RaisedException raised;
  const bool found = impl_->call_predicate(module, predicate, args, raised);
  if (raised) throw raised.take();
  return found;
}

bool CInterpreter::qcompile(const std::string& module, const std::string& file) {
  const GoalLimitScope limit(impl_->time_limit);
  require_file_name(file);
  return compile_package(module, file);
}

bool CInterpreter::qsave(const std::string& module, const std::string& file) {
  const GoalLimitScope limit(impl_->time_limit);
  require_file_name(file);
  if (impl_->call_with_atom_and_term(module, kQsaveProgramPredicate, file, kSaveOptions)) return true;
  report_false("qsave", "the saved state", file, "was not written: qsave_program/2 failed");
  return false;
}

void CInterpreter::set_time_limit(std::chrono::milliseconds limit) {
  impl_->time_limit = host_time_limit(limit);
}

std::chrono::milliseconds CInterpreter::time_limit() const { return impl_->time_limit; }

}  // namespace prolog
