// The private state of a query.

#ifndef PROLOG_SRC_QUERY_QUERY_IMPL_H
#define PROLOG_SRC_QUERY_QUERY_IMPL_H

#include <prolog/query.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/handles/attached_engine.h"
#include "bridge/handles/destroyed_modules.h"
#include "bridge/handles/frame_guard.h"
#include "bridge/handles/module_guard.h"
#include "bridge/handles/predicate_lookup.h"
#include "query/bound_value.h"

namespace prolog {

// What the shared state of a query's iterators knows of the query: the
// query while it lives, null once it has been destroyed. The query keeps
// the links of its iterators' states in a list, and clears them when it
// goes, so that an iterator outliving its query refuses to step instead of
// reaching freed memory.
struct QueryLink {
  CQuery::Impl* query = nullptr;
  QueryLink* previous = nullptr;
  QueryLink* next = nullptr;
};

// The query's own frame, its argument vector and the engine query, built in
// that order inside the frame and released in reverse order; the frame is
// discarded last.
//
// While an engine query is open but stands on no solution (opened and not
// yet stepped, or stepped to failure) the engine has no foreign
// environment, and a term reference made then (reading the argument vector,
// a CTerms of the host, a failed query nested in this one) aborts the
// process. So the engine query is opened by the first request for a
// solution, not by the constructor, and ended as soon as it fails; the host
// never meets either moment.
//
// The engine aborts the process when a query is stepped while one opened
// after it is still open, or when a query's frame is discarded under one
// opened inside it. The queries of a thread are kept in a list, innermost
// last: stepping any but the innermost is refused while a later one has its
// engine query open; otherwise, and when a query is destroyed or cut out of
// order, the queries opened inside it are ended first, and then refuse to
// step.
//
// While its engine query is open the query holds its module's guard
// (module_guard.h): a walk sees one program from its first step to its
// end, and a load into the module waits for the walks in it to end.
class PROLOG_EMBED_LOCAL CQuery::Impl {
 public:
  // Opens the query over the predicate that `goal` names in `module`.
  // Throws: as the CQuery constructors, but the exception's term lives in
  // the query's frame; CQuery rebuilds it outside (RecordedException).
  Impl(const std::string& goal, const std::string& module);
  // Opens the query over `goal` itself, its arguments kept, and keeps the
  // goal's named variables (CGoalQuery): read once, run again after each
  // run has ended, with the values bound to its variables at that moment.
  // Throws as the other constructor.
  struct KeepArguments {};
  Impl(const std::string& goal, const std::string& module, KeepArguments);
  // The same for the goal text template_text(name, arity); an arity that
  // no predicate can have is refused.
  Impl(const std::string& name, int arity, const std::string& module);
  ~Impl();

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // From the thread's reused blocks: a query made and dropped in a loop
  // reaches the allocator once.
  static void* operator new(std::size_t size);
  static void operator delete(void* block) noexcept;

  // Links `link` to this query, until unlink() or the query's end.
  void link(QueryLink& link);
  void unlink(QueryLink& link);

  // Asks the engine for the next solution: true when there is one (the
  // argument vector holds its bindings), false when there is none (the
  // bindings are undone). Once the query is exhausted, cut or has raised,
  // it answers false without asking the engine again; a goal query starts
  // a new run instead.
  // Throws: prolog::exception for an exception the goal raises, made before
  // the engine query ends, and when the query may not be stepped now (no
  // engine, on another thread, inside a later query whose engine query is
  // open, or ended with an outer one);
  // PlResourceError when the engine cannot open it.
  bool next();

  // Ends the engine query, keeping the current bindings; queries opened
  // inside it are ended first. A second cut does nothing.
  // Throws: prolog::exception on another thread than the query's own.
  void cut();

  // Throws: std::logic_error when the query was ended with an outer one.
  const CTerms& terms() const;
  // The goal's named variables; none for a query that keeps no arguments.
  // Throws: std::logic_error when the query was ended with an outer one.
  const CTerms& variables() const;
  const std::vector<std::string>& variable_names() const { return names_; }

  // For a goal query whose run has ended: the next request for a solution
  // starts a new run. Nothing for any other query.
  void start_new_run();

  // Binds the named variable `name` to `v` for the runs that start from
  // now on. Throws: prolog::exception for a name that is not a variable of
  // the goal, while a run is open, for a value the engine refuses (a term
  // text that is not one term, a text not in the host's encoding), and as
  // next() for a query that may not be used now.
  void bind(const std::string& name, const value& v);

  // The limit of each step; zero for none.
  void set_time_limit(std::chrono::milliseconds limit);
  std::chrono::milliseconds time_limit() const { return time_limit_; }

 private:
  enum class State { unopened, open, finished };

  // Makes the argument vector for `goal_term` (fresh variables unless
  // `keep` is set), looks the predicate up and joins the thread's queries.
  void open(term_t goal_term, const std::string& module, bool keep);
  // Looks the module and the predicate up again by name: the engine has
  // destroyed a module since they were looked up, perhaps this one.
  void find_module_again();
  // Refuses a step or a cut without an engine or on another thread.
  void require_own_thread() const;

  // Opens the engine query; for a goal query, in a frame of the run's own
  // with the bound values in place (what the previous run bound undone).
  void open_engine_query();

  // Ends the engine query, undoing its bindings.
  void close();
  // Ends the engine query and discards the frame, for an outer query that
  // is being destroyed or cut first.
  void abandon();
  // Abandons the live queries opened after this one, innermost first.
  void abandon_inner_queries();

  CFrameGuard frame_;
  std::optional<CTerms> terms_;  // in place: one allocation less a query
  std::optional<CTerms> variables_;  // a goal query's; in place, as terms_
  std::vector<std::string> names_;
  qid_t qid_ = 0;  // 0 while no engine query is open
  PredicateHandle predicate_{};  // in the module named; made with it if new
  term_t called_goal_ = 0;  // Module:Goal for call/1; 0 when opened directly
  // What predicate_ was looked up by: the module's name (an atom, which the
  // term keeps from atom garbage collection) and the functor; and
  // destroyed_modules() then.
  term_t module_name_ = 0;
  functor_t functor_ = 0;
  std::uint64_t modules_seen_ = 0;
  bool reruns_ = false;  // a goal query: a new run after each has ended
  fid_t run_frame_ = 0;  // a goal query's run: the bound values, the query
  std::vector<std::pair<int, BoundValue>> bound_;  // variable index, value
  State state_ = State::unopened;
  EngineIdentity engine_;  // the engine of the thread that owns the query
  bool abandoned_ = false;
  QueryLink* links_ = nullptr;  // the states of the iterators over this query
  std::chrono::milliseconds time_limit_{0};
  ModuleHold module_hold_;  // while qid_ is open
};

}  // namespace prolog

#endif  // PROLOG_SRC_QUERY_QUERY_IMPL_H
