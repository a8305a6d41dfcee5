/*
 * Runs one goal text again and again, with values bound to its variables between runs. The work is
 * done by a CQuery::Impl made to keep the goal's arguments. begin and once first ask for a new
 * run, which takes effect only if the last one has finished; a run still open goes on to its next
 * solution.
 */
#include <prolog/goal_query.h>

#include <algorithm>
#include <stdexcept>

#include "bridge/messages/prolog_exception.h"
#include "query/query_impl.h"
#include "query/recorded_exception.h"

namespace prolog {

CGoalQuery::CGoalQuery(const std::string& goal, const std::string& module) {
  try {
    impl_.reset(new CQuery::Impl(goal, module, CQuery::Impl::KeepArguments()));
  } catch (const RecordedException& error) {
    error.rethrow();
  }
}

CGoalQuery::~CGoalQuery() = default;

CGoalQuery& CGoalQuery::bind(const std::string& variable, const value& v) {
  impl_->bind(variable, v);
  return *this;
}

CQuery::iterator CGoalQuery::begin() {
  impl_->start_new_run();
  return CQuery::iterator(*impl_);
}

CQuery::iterator CGoalQuery::end() { return CQuery::iterator(); }

// When there is a solution the run stays open on it, so bind is refused until cut.
bool CGoalQuery::empty() { return begin() == end(); }

bool CGoalQuery::once() {
  // The query is stepped without an iterator: no shared state to make.
  impl_->start_new_run();
  bool found;
  try {
    found = impl_->next();
  } catch (const PlException& error) {
    throw to_prolog_exception(error);
  }
  // Cutting keeps the solution's bindings, so the variables can still be read until the next run.
  impl_->cut();
  return found;
}

void CGoalQuery::cut() { impl_->cut(); }

void CGoalQuery::set_time_limit(std::chrono::milliseconds limit) { impl_->set_time_limit(limit); }

std::chrono::milliseconds CGoalQuery::time_limit() const { return impl_->time_limit(); }

const std::vector<std::string>& CGoalQuery::variable_names() const {
  return impl_->variable_names();
}

const CTerms& CGoalQuery::variables() const { return impl_->variables(); }

// Names and variables were filled in the same order: with names X and Y, "Y" gives 1, its index in
// variables().
int CGoalQuery::variable(const std::string& name) const {
  const std::vector<std::string>& names = impl_->variable_names();
  const auto found = std::find(names.begin(), names.end(), name);
  if (found == names.end()) {
    throw std::out_of_range("the goal text has no variable named " + name);
  }
  return static_cast<int>(found - names.begin());
}

std::string CGoalQuery::operator[](const std::string& name) const {
  return variables()[variable(name)];
}

}  // namespace prolog
