#include <prolog/query.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "bridge/calls/engine_limits.h"
#include "bridge/calls/term_reading.h"
#include "bridge/calls/host_time_limit.h"
#include "bridge/encoding/text_conversion.h"
#include "bridge/errors/engine_errors.h"
#include "bridge/handles/attached_engine.h"
#include "bridge/handles/handle_cache.h"
#include "bridge/limits/call_limits.h"
#include "bridge/messages/prolog_exception.h"
#include "interpreter/goal_text.h"
#include "query/call_route.h"
#include "query/query_impl.h"
#include "query/recorded_exception.h"
#include "query/thread_blocks.h"

namespace prolog {
namespace {

// The live queries of this thread, in the order they were opened, made on
// first use. Every step looks at them: the pointer is plain thread-local
// data (initial-exec), reached without a call into the dynamic loader or a
// check that a thread-local object is constructed; the owner, which frees
// the list when the thread ends, is touched only when the list is made.
__thread std::vector<CQuery::Impl*>* t_live __attribute__((tls_model("initial-exec"))) = nullptr;

std::vector<CQuery::Impl*>& live_queries() {
  if (t_live) return *t_live;
  struct Owner {
    ~Owner() { t_live = nullptr; }
    std::vector<CQuery::Impl*> queries;
  };
  thread_local Owner owner;
  t_live = &owner.queries;
  return owner.queries;
}

[[noreturn]] void refuse_step(const char* why) {
  throw exception_access::with_message(std::string("the query cannot be stepped: ") + why);
}

// The goal of Module:Goal (nested qualifications too) with `module` set to
// the innermost Module, so that the goal's own predicate is called; any
// other goal as it is.
term_t strip_module(term_t goal, std::string& module) {
  static const functor_t qualified = PL_new_functor(PL_new_atom(":"), 2);
  term_t plain = new_term_ref();
  term_t qualifier = new_term_ref();
  if (!PL_put_term(plain, goal)) raise_resource_error("memory");
  while (PL_is_functor(plain, qualified)) {
    if (!PL_get_arg(1, plain, qualifier) || !get_host_text(qualifier, CVT_ATOM, module)) {
      raise_type_error("module", qualifier);
    }
    if (!PL_get_arg(2, plain, plain)) raise_resource_error("memory");
  }
  return plain;
}

// The blocks a query's state comes from.
using QueryBlocks = ThreadBlocks<256>;

}  // namespace

void* CQuery::Impl::operator new(std::size_t size) {
  static_assert(sizeof(CQuery::Impl) <= 256, "a query's state fits its block");
  return size <= 256 ? QueryBlocks::take() : ::operator new(size);
}

void CQuery::Impl::operator delete(void* block) noexcept { QueryBlocks::give(block); }

CQuery::Impl::Impl(const std::string& goal, const std::string& module) {
  try {
    open(read_query_text(goal), module, false);
  } catch (const PlException&) {
    // The exception's term lives in this frame, which goes with this object.
    RecordedException::record_current();
  }
}

CQuery::Impl::Impl(const std::string& goal, const std::string& module, KeepArguments) {
  try {
    term_t names = new_term_ref();
    term_t goal_term = read_query_text_with_names(goal, names);
    // Name=Var for each named variable.
    term_t list = new_term_ref();
    term_t binding = new_term_ref();
    term_t name = new_term_ref();
    std::size_t count = 0;
    if (PL_skip_list(names, 0, &count) != PL_LIST) raise_type_error("list", names);
    variables_.emplace(static_cast<int>(count));
    names_.reserve(count);
    if (!PL_put_term(list, names)) raise_resource_error("memory");
    for (int i = 0; PL_get_list(list, binding, list); ++i) {
      std::string text;
      if (!PL_get_arg(1, binding, name) || !get_host_text(name, CVT_ATOM, text) ||
          !PL_get_arg(2, binding, variables_->pl_terms().a0 + i)) {
        raise_type_error("variable_names", names);
      }
      names_.push_back(text);
    }
    open(goal_term, module, true);
    reruns_ = true;
  } catch (const PlException&) {
    RecordedException::record_current();
  }
}

CQuery::Impl::Impl(const std::string& name, int arity, const std::string& module) {
  try {
    // Checked before the template text is made: a negative arity would
    // give name() and so the predicate name/0.
    require_procedure_arity(arity);
    open(read_query_text(template_text(name, arity)), module, false);
  } catch (const PlException&) {
    RecordedException::record_current();
  }
}

void CQuery::Impl::open(term_t goal_term, const std::string& module, bool keep) {
  // Only a goal that keeps its arguments may name its own module.
  std::string qualified_module;
  const std::string* goal_module = &module;
  if (keep) {
    qualified_module = module;
    goal_term = strip_module(goal_term, qualified_module);
    goal_module = &qualified_module;
  }
  atom_t name;
  size_t arity;
  if (!PL_get_name_arity(goal_term, &name, &arity)) raise_type_error("compound", goal_term);
  require_procedure_arity(static_cast<long>(arity));
  terms_.emplace(static_cast<int>(arity));
  // Otherwise only the principal functor counts: the arguments stay fresh
  // variables.
  for (size_t k = 1; keep && k <= arity; ++k) {
    if (!PL_get_arg(k, goal_term, terms_->pl_terms().a0 + static_cast<term_t>(k - 1))) {
      raise_resource_error("memory");
    }
  }
  modules_seen_ = destroyed_modules();
  const module_t context = cached_module(*goal_module);
  const functor_t functor = PL_new_functor(name, arity);
  module_name_ = new_term_ref();
  if (!PL_put_atom(module_name_, PL_module_name(context))) raise_resource_error("memory");
  functor_ = functor;
  predicate_t known = nullptr;
  if (opens_directly(context, functor, &known)) {
    predicate_ =
        known ? PredicateHandle{context, known} : cached_predicate(*goal_module, name, arity);
  } else {
    predicate_ = PredicateHandle{context, nullptr};
    // Module:Goal, over the argument vector's own variables.
    static const functor_t qualifier = PL_new_functor(PL_new_atom(":"), 2);
    term_t parts = new_term_refs(2);
    if (!PL_put_atom(parts, PL_module_name(predicate_.module)) ||
        !(keep ? PL_put_term(parts + 1, goal_term)
               : PL_cons_functor_v(parts + 1, functor, terms_->pl_terms().a0))) {
      raise_resource_error("memory");
    }
    called_goal_ = new_term_ref();
    if (!PL_cons_functor(called_goal_, qualifier, parts, parts + 1)) raise_resource_error("memory");
  }
  engine_ = current_engine_identity();
  live_queries().push_back(this);
}

void CQuery::Impl::link(QueryLink& link) {
  link.query = this;
  link.previous = nullptr;
  link.next = links_;
  if (links_) links_->previous = &link;
  links_ = &link;
}

void CQuery::Impl::unlink(QueryLink& link) {
  if (link.previous) {
    link.previous->next = link.next;
  } else {
    links_ = link.next;
  }
  if (link.next) link.next->previous = link.previous;
  link.query = nullptr;
}

CQuery::Impl::~Impl() {
  for (QueryLink* link = links_; link; link = link->next) link->query = nullptr;
  // Without its engine (the runtime or the thread's engine is gone, a
  // host's mistake) nothing is left to release in it, and the queries
  // opened inside this one are forgotten with it.
  const bool engine = attached_engine() && current_engine_identity() == engine_;
  // A query the host destroys while its thread ends may outlive the list.
  std::vector<Impl*>* live = t_live;
  if (live && !live->empty() && live->back() == this) {
    // The innermost query, as a query made and dropped in a loop is: none
    // to abandon.
    live->pop_back();
  } else {
    if (engine) abandon_inner_queries();
    if (live) live->erase(std::find(live->begin(), live->end(), this), live->end());
  }
  if (engine && qid_) close();
  if (engine && run_frame_) PL_discard_foreign_frame(run_frame_);
  // Without the engine, what the values held went with it.
  if (!engine) {
    for (auto& bound : bound_) bound.second.forget();
  }
}

void CQuery::Impl::abandon_inner_queries() {
  std::vector<Impl*>& live = live_queries();
  auto self = std::find(live.begin(), live.end(), this);
  if (self == live.end()) return;
  for (auto inner = live.end(); --inner != self;) (*inner)->abandon();
  live.erase(self + 1, live.end());
}

void CQuery::Impl::abandon() {
  if (qid_) close();
  if (run_frame_) PL_discard_foreign_frame(run_frame_);
  run_frame_ = 0;
  terms_.reset();
  variables_.reset();
  frame_.discard();
  state_ = State::finished;
  abandoned_ = true;
}

void CQuery::Impl::close() {
  PL_close_query(qid_);
  qid_ = 0;
  module_hold_.release();
}

void CQuery::Impl::require_own_thread() const {
  if (!attached_engine()) refuse_step("no Prolog engine on this thread (the runtime is gone)");
  if (current_engine_identity() != engine_) refuse_step("it belongs to another thread");
}

bool CQuery::Impl::next() {
  require_own_thread();
  if (abandoned_) refuse_step("a query opened before it on this thread was ended first");
  std::vector<Impl*>& live = live_queries();
  if (live.empty() || live.back() != this) {
    // Queries opened after this one whose engine queries have ended (or
    // never began) stand only in the way of its frame order: they are
    // ended, as if this one had been cut or destroyed first.
    auto self = std::find(live.begin(), live.end(), this);
    if (std::any_of(self + 1, live.end(), [](const Impl* inner) { return inner->qid_ != 0; })) {
      refuse_step("a query opened after it on this thread is still open");
    }
    abandon_inner_queries();
  }
  if (state_ == State::unopened) {
    if (modules_seen_ != destroyed_modules()) find_module_again();
    module_hold_.acquire(predicate_.module);
    try {
      open_engine_query();
    } catch (...) {
      module_hold_.release();
      throw;
    }
    state_ = State::open;
  }
  if (state_ != State::open) return false;
  int found;
  {
    CallWatch watch(time_limit_);
    found = PL_next_solution(qid_);
  }
  if (found) return true;
  state_ = State::finished;
  term_t raised = PL_exception(qid_);
  if (!raised) {
    close();
    return false;
  }
  // The exception's term goes with the engine query: its message first.
  exception error = to_prolog_exception(raised);
  close();
  throw error;
}

void CQuery::Impl::find_module_again() {
  modules_seen_ = destroyed_modules();
  std::string module;
  if (!get_host_text(module_name_, CVT_ATOM, module)) raise_resource_error("memory");
  // The goal is opened as before, directly or through call/1.
  if (called_goal_) {
    predicate_.module = cached_module(module);
  } else {
    predicate_ = cached_predicate(module, PL_functor_name(functor_), PL_functor_arity(functor_));
  }
}

void CQuery::Impl::open_engine_query() {
  if (reruns_) {
    // The run's frame holds what the run binds; undoing it leaves the goal
    // as it was read, ready for this run's values.
    if (run_frame_) {
      PL_rewind_foreign_frame(run_frame_);
    } else if (!(run_frame_ = PL_open_foreign_frame())) {
      raise_resource_error("foreign_frames");
    }
    for (const auto& bound : bound_) {
      // The variable is unbound again, so only a value the engine cannot
      // make fails here.
      if (!bound.second.unify(variables_->pl_terms().a0 + bound.first)) {
        raise_resource_error("memory");
      }
    }
  }
  qid_ = called_goal_
             ? PL_open_query(predicate_.module, PL_Q_CATCH_EXCEPTION, call_predicate(), called_goal_)
             : PL_open_query(predicate_.module, PL_Q_CATCH_EXCEPTION, predicate_.predicate,
                             terms_->pl_terms().a0);
  if (!qid_) raise_resource_error("queries");
}

void CQuery::Impl::start_new_run() {
  if (reruns_ && state_ == State::finished && !abandoned_) state_ = State::unopened;
}

void CQuery::Impl::bind(const std::string& name, const value& v) {
  require_own_thread();
  if (abandoned_) refuse_step("a query opened before it on this thread was ended first");
  if (state_ == State::open) {
    throw exception_access::with_message(
        "a variable can be bound only between runs: the goal's run has not ended (cut() ends it)");
  }
  const auto found = std::find(names_.begin(), names_.end(), name);
  if (found == names_.end()) {
    throw exception_access::with_message("the goal has no variable named " + name);
  }
  const int index = static_cast<int>(found - names_.begin());
  BoundValue prepared(v);
  for (auto& bound : bound_) {
    if (bound.first == index) {
      bound.second = std::move(prepared);
      return;
    }
  }
  bound_.emplace_back(index, std::move(prepared));
}

const CTerms& CQuery::Impl::terms() const {
  if (!terms_) {
    throw std::logic_error("the query's terms are gone: a query opened before it was ended first");
  }
  return *terms_;
}

const CTerms& CQuery::Impl::variables() const {
  if (!terms_) {
    throw std::logic_error("the query's terms are gone: a query opened before it was ended first");
  }
  return *variables_;
}

void CQuery::Impl::cut() {
  require_own_thread();
  if (qid_) {
    abandon_inner_queries();
    PL_cut_query(qid_);
    qid_ = 0;
    module_hold_.release();
  }
  state_ = State::finished;
}

CQuery::CQuery(const std::string& goal, const std::string& module) {
  try {
    impl_.reset(new Impl(goal, module));
  } catch (const RecordedException& error) {
    error.rethrow();
  }
}

CQuery::CQuery(const std::string& name, int arity, const std::string& module) {
  try {
    impl_.reset(new Impl(name, arity, module));
  } catch (const RecordedException& error) {
    error.rethrow();
  }
}

CQuery::~CQuery() = default;

void CQuery::cut() { impl_->cut(); }

void CQuery::set_time_limit(std::chrono::milliseconds limit) { impl_->set_time_limit(limit); }

std::chrono::milliseconds CQuery::time_limit() const { return impl_->time_limit(); }

void CQuery::Impl::set_time_limit(std::chrono::milliseconds limit) {
  time_limit_ = host_time_limit(limit);
}

CQuery::iterator CQuery::begin() { return iterator(*impl_); }

CQuery::iterator CQuery::end() { return iterator(); }

bool CQuery::empty() {
  iterator last = end();
  iterator first = begin();
  return first == last;
}

}  // namespace prolog
