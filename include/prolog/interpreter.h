/// @file
/// Loading programs, adding and removing facts, testing goals, compiling and
/// saving, in named Prolog modules.

#ifndef PROLOG_INTERPRETER_H
#define PROLOG_INTERPRETER_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <prolog/export.h>

namespace prolog {
namespace base {

/// The interface base of the interpreter.
class PROLOG_EMBED_API IInterpreter {
 public:
  virtual ~IInterpreter();

  IInterpreter(const IInterpreter&) = delete;
  IInterpreter& operator=(const IInterpreter&) = delete;

 protected:
  IInterpreter() = default;
};

}  // namespace base

/// The facade through which a host works with the Prolog database. Every
/// operation names the module it works in (a module that does not exist yet
/// is created), runs one goal there and returns whether it succeeded. What
/// the goals change (loaded programs, clauses, modules) outlives the
/// interpreter and is shared by all interpreters and queries of the process.
///
/// Thread-safety: use on a thread that holds a CPrologEngine. Interpreters
/// keep no state between calls; two threads need not share one.
///
/// Throws: prolog::exception when a goal raises a Prolog exception (also for
/// a goal text that cannot be read), and when the thread has no engine;
/// std::bad_alloc when memory runs out.
class PROLOG_EMBED_API CInterpreter : public base::IInterpreter {
 public:
  CInterpreter();
  ~CInterpreter() override;

  /// Loads `file` into `module`. A name whose extension is exactly "iq" is
  /// consulted as it stands. Any other name loads the compiled package of its
  /// stem, stem + ".biq": unpacked into a private scratch file, consulted,
  /// and removed again. False when the package cannot be read or unpacked.
  bool consult(const std::string& module, const std::string& file);

  /// Adds the fact predicate(args...) at the end of its predicate. The
  /// argument texts are Prolog term text: "1" is an integer, "A" a variable,
  /// and a variable written in two texts is one variable. The read term must
  /// be exactly one term predicate/args.size(); otherwise nothing is added
  /// and prolog::exception says why.
  bool assertz(const std::string& module, const std::string& predicate,
               const std::vector<std::string>& args);

  /// Removes every clause matching predicate(args..., _, ...) padded with
  /// anonymous variables up to `arity`. The same reading rules as assertz.
  bool retractall(const std::string& module, const std::string& predicate,
                  const std::vector<std::string>& args, int arity);

  /// Tests predicate(args...) once. Each argument text is an atom, or, when
  /// it starts with "[", the list of atoms its elements name; so "X" is the
  /// atom 'X' and the call binds nothing.
  bool query(const std::string& module, const std::string& predicate,
             const std::vector<std::string>& args);

  /// Compiles the source stem + ".p" with qcompile/1 and packs the compiled
  /// file it leaves, stem + ".p.iq", into the package stem + ".p.biq". False
  /// when the goal fails or the package cannot be written; an existing
  /// package is then left as it was.
  bool qcompile(const std::string& module, const std::string& file);

  /// Saves the Prolog state to `file` with qsave_program/2 and the option
  /// stand_alone(false); a new process can start from it.
  bool qsave(const std::string& module, const std::string& file);

  /// Limits each goal that this interpreter's operations run to `limit`;
  /// zero or less removes the limit. A goal that runs past it ends with
  /// prolog::exception carrying the engine's message for
  /// time_limit_exceeded ("Time limit exceeded"), as call_with_time_limit/2
  /// does; the engine, the thread and the database stay usable (what the
  /// goal changed before it was stopped stays changed). The goal's own
  /// catch/3 can catch that exception; when the goal goes on all the same, it
  /// is interrupted 100 ms later as CInterruptHandle::interrupt() does.
  ///
  /// Throws: nothing.
  void set_time_limit(std::chrono::milliseconds limit);
  /// The limit of each goal; zero when there is none.
  std::chrono::milliseconds time_limit() const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace prolog

#endif  // PROLOG_INTERPRETER_H
