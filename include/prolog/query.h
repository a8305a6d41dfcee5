/// @file
/// A live Prolog query over one predicate, and the iterator over its
/// solutions.
///
/// @code
///   prolog::CQuery q("likes(X,Y)", "m");
///   for (auto it = q.begin(); it != q.end(); ++it)
///     std::cout << (*it)[0] << " likes " << (*it)[1] << "\n";
/// @endcode

#ifndef PROLOG_QUERY_H
#define PROLOG_QUERY_H

#include <chrono>
#include <iterator>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include <prolog/export.h>
#include <prolog/terms.h>

namespace prolog {

/// A query over the predicate that a goal text names, in a module, opened
/// with fresh variables as its arguments; only the goal's principal functor
/// counts, so likes(X,Y) and likes(mary,wine) open the same query. The query
/// and a foreign frame of its own stay open for the object's whole life.
///
/// Thread-safety: use only on the thread that created it; queries of one
/// thread nest strictly (a query opened while another is open is destroyed
/// first, or has ended before the outer one is stepped, which then ends it
/// for good).
///
/// Throws (constructors): prolog::exception when the thread has no engine;
/// PlException for a goal text that cannot be read (its term is a string
/// holding the syntax error's message, so its text is that message), and
/// for an arity beyond the engine's max_procedure_arity (a representation
/// error); PlDomainError for a goal text that is not exactly one term, and
/// for a negative arity; PlTypeError for a goal that is neither an atom nor
/// a compound; PlResourceError when the engine cannot make the argument
/// vector. The object is then not constructed and nothing stays open; the
/// exception's term stays readable until the next failed construction on
/// the thread. The engine query itself is opened by the first begin() (or
/// empty()).
class PROLOG_EMBED_API CQuery {
 public:
  class Impl;

  /// A single-pass input iterator over the solutions. All iterators of a
  /// query stand on the query's one current solution: stepping any of them
  /// moves them all. Copies share one state; the end iterator holds none.
  /// Dereferencing gives the query's argument vector.
  ///
  /// Throws (construction from a query, operator++): prolog::exception when
  /// the goal raises a Prolog exception, or the engine cannot open the query;
  /// the iterator then stays live. operator* and operator++ throw
  /// prolog::exception once the query has been destroyed.
  class PROLOG_EMBED_API iterator {
   public:
    class Impl;

    using iterator_category = std::input_iterator_tag;  ///< A single-pass iterator.
    using value_type = CTerms;                          ///< The argument vector.
    using difference_type = int;                        ///< Never used: no distances.
    using pointer = CTerms*;                            ///< A pointer to the vector.
    using reference = CTerms&;                          ///< A reference to the vector.

    /// The end iterator.
    iterator();
    /// A new iterator over `query`, stepped once.
    explicit iterator(CQuery::Impl& query);
    /// Copies share one state.
    iterator(const iterator& other);
    /// Shares `other`'s state.
    iterator& operator=(const iterator& other);
    virtual ~iterator();

    /// REQUIRES: not end.
    const CTerms& operator*() const;
    /// Returns the same reference as operator*; reach members through (*it).
    const CTerms& operator->() const;

    /// Steps to the query's next solution; becomes end when there is none.
    ///
    /// REQUIRES: not end.
    iterator& operator++();

    /// True when both share one state, or both are end.
    bool operator==(const iterator& other) const;
    /// False when both share one state, or both are end.
    bool operator!=(const iterator& other) const;

   private:
    PROLOG_EMBED_LOCAL void step();

    boost::shared_ptr<Impl> state_;
  };

  /// The query over the predicate that the goal text `goal` names, in
  /// `module`.
  CQuery(const std::string& goal, const std::string& module);
  /// The query over name/arity, as if opened with the goal text
  /// name(A,B,...).
  CQuery(const std::string& name, int arity, const std::string& module);
  ~CQuery();

  CQuery(const CQuery&) = delete;
  CQuery& operator=(const CQuery&) = delete;

  /// Ends the engine query now; the current solution's bindings stay readable
  /// until the query is destroyed. No solution is asked for after it. Queries
  /// opened inside this one are ended first.
  void cut();

  /// Limits each step of the query (each request for a solution) to
  /// `limit`; zero or less removes the limit. A step that runs past it ends
  /// with prolog::exception carrying the engine's message for
  /// time_limit_exceeded ("Time limit exceeded"); the query is then
  /// finished, and the engine, the thread and the database stay usable. The
  /// goal sees the limit as that exception, which its own catch/3 can catch;
  /// when the step goes on all the same, it is interrupted 100 ms later as
  /// CInterruptHandle::interrupt() does.
  ///
  /// Throws: nothing.
  void set_time_limit(std::chrono::milliseconds limit);
  /// The limit of each step; zero when there is none.
  std::chrono::milliseconds time_limit() const;

  /// A new iterator, standing on the query's next solution (never a restart).
  iterator begin();
  /// The end iterator.
  iterator end();
  /// begin() == end(); consumes a solution when there is one.
  bool empty();

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace prolog

#endif  // PROLOG_QUERY_H
