/// @file
/// A live Prolog query over a goal text as written: its bound arguments are
/// inputs, its variables outputs, readable by name. Variables can be bound
/// to host values, and the goal, read once, runs again with new values.
///
///   prolog::CGoalQuery quote("quote(Order, Price, Currency)", "pricing");
///   for (const std::string& order : orders) {
///     if (quote.bind("Order", prolog::value::atom(order)).once())
///       std::cout << quote["Price"] << " " << quote["Currency"] << "\n";
///   }

#ifndef PROLOG_GOAL_QUERY_H
#define PROLOG_GOAL_QUERY_H

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <prolog/export.h>
#include <prolog/query.h>
#include <prolog/terms.h>
#include <prolog/value.h>

namespace prolog {

/// A query over the goal that a goal text is, in a module: unlike CQuery,
/// which takes only the goal's predicate, it keeps the goal's arguments, so
/// "quote(o7, Price, Currency)" finds the quotes of o7 alone, and a variable
/// written twice is one variable. Any goal text that reads as a callable
/// term can be run, a conjunction or a module-qualified goal included.
///
/// The solutions are walked with CQuery's iterator, whose CTerms are the
/// goal's arguments (index 0 the first). Each named variable of the text is
/// also readable by its name, through operator[] or variables(), and holds
/// the current solution's binding. once() runs the goal for its first
/// solution and keeps that solution's bindings readable. A walk gives the
/// solutions, in order, and the side effects that findall/3 of the goal
/// gives in Prolog.
///
/// A run of the goal starts with the first request for a solution and
/// ends when the walk reaches its end, when once() returns, or with
/// cut(). The next request after that (begin(), empty(), once()) starts a
/// new run of the same goal, as it was read: the text is read once, by the
/// constructor. bind() sets a variable to a value for the runs that start
/// after it, until it is bound again; a bound variable is an input, the
/// others are outputs. A value is never text spliced into the goal, so it
/// cannot change the goal, whatever its text holds. Term references the
/// host makes while a run goes on (a CTerms of its own) belong to that run
/// and go when the next run starts.
///
/// Thread-safety: use only on the thread that created it; queries of one
/// thread, CQuery and CGoalQuery alike, nest strictly.
///
/// Throws (constructor): prolog::exception when the thread has no engine;
/// PlException for a goal text that cannot be read (its term is a string
/// holding the syntax error's message); PlDomainError for a goal text that
/// is not exactly one term ("p(X). q(Y)"); PlTypeError for a goal that is
/// neither an atom nor a compound; PlResourceError when the engine runs out
/// of resources. The object is then not constructed and nothing stays open.
/// Stepping throws as CQuery's iterator does.
class PROLOG_EMBED_API CGoalQuery {
 public:
  /// Reads `goal` and opens a query over it in `module` (created when it
  /// does not exist). The goal runs when the first solution is asked for.
  CGoalQuery(const std::string& goal, const std::string& module);
  ~CGoalQuery();

  CGoalQuery(const CGoalQuery&) = delete;
  CGoalQuery& operator=(const CGoalQuery&) = delete;

  /// Binds the variable called `variable` to `v` for the runs that start
  /// from now on (a run that has begun keeps its values); binding it again
  /// replaces the value. A term text (value::term) is read here, once.
  /// Returns this query, so that bindings chain.
  ///
  /// Throws: prolog::exception when the goal text has no variable of that
  /// name (the anonymous _ is none), while a run has not ended, for a value
  /// the engine refuses (a term text that is not exactly one term, a text
  /// not in the runtime's encoding), and as stepping does for a query that
  /// cannot be used now (on another thread, ended with an outer one).
  CGoalQuery& bind(const std::string& variable, const value& v);

  /// A new iterator standing on the next solution of the current run
  /// (never a restart of a run that is going on); when the last run has
  /// ended, on the first solution of a new one.
  CQuery::iterator begin();
  /// The end iterator.
  CQuery::iterator end();
  /// begin() == end(); consumes a solution when there is one.
  bool empty();

  /// Asks for the next solution and ends the run there: true when there
  /// was one, whose bindings then stay readable until the next run starts
  /// or the query goes.
  ///
  /// Throws: prolog::exception when the goal raises a Prolog exception.
  bool once();

  /// Ends the run now; the current bindings stay readable until the next
  /// run starts.
  void cut();

  /// Limits each step of the query to `limit`, as CQuery::set_time_limit;
  /// zero or less removes the limit.
  ///
  /// Throws: nothing.
  void set_time_limit(std::chrono::milliseconds limit);
  /// The limit of each step; zero when there is none.
  std::chrono::milliseconds time_limit() const;

  /// The names of the goal text's variables, in the order they first
  /// appear; the anonymous variable _ is not among them.
  const std::vector<std::string>& variable_names() const;

  /// One term per named variable, in the order of variable_names(), bound
  /// as the current solution binds it; read with CTerms' members.
  ///
  /// Throws: std::logic_error when the query was ended with an outer one.
  const CTerms& variables() const;

  /// The index in variables() of the variable called `name`.
  ///
  /// Throws: std::out_of_range when the goal text has no variable of that
  /// name.
  int variable(const std::string& name) const;

  /// The text of the variable called `name`, rendered as CTerms'
  /// operator[] renders a term.
  ///
  /// Throws: std::out_of_range as variable(); what CTerms' operator[]
  /// throws.
  std::string operator[](const std::string& name) const;

 private:
  std::unique_ptr<CQuery::Impl> impl_;
};

}  // namespace prolog

#endif  // PROLOG_GOAL_QUERY_H
