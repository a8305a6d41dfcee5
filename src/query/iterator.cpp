/*
 * Walks a query's solutions by stepping the query itself. An iterator holds shared state linked to
 * the query; step asks for the next solution and drops the state when there is none, which makes
 * the iterator equal to end(). A query that is destroyed clears the link, so later use throws
 * instead of following a dangling pointer.
 */
#include <prolog/query.h>

#include <boost/make_shared.hpp>

#include <stdexcept>

#include "bridge/errors/exception_access.h"
#include "bridge/messages/prolog_exception.h"
#include "query/query_impl.h"

namespace prolog {

// The shared position of the iterators of one begin(): a link to the query
// whose solutions they walk. It owns nothing.
class PROLOG_EMBED_LOCAL CQuery::iterator::Impl : public QueryLink {
 public:
  explicit Impl(CQuery::Impl& walked) { walked.link(*this); }
  ~Impl() {
    if (query) query->unlink(*this);
  }

  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // The query.
  // Throws: prolog::exception when it has been destroyed.
  CQuery::Impl& live_query() const {
    if (!query) {
      throw exception_access::with_message(
          "the query's solutions are gone: the query has been destroyed");
    }
    return *query;
  }
};

CQuery::iterator::iterator() = default;

// The first solution is fetched here, so a goal without one gives the end iterator at once.
CQuery::iterator::iterator(CQuery::Impl& query) : state_(boost::make_shared<Impl>(query)) {
  step();
}

// Copies share the state: stepping one moves the query, and so changes the terms the other shows.
CQuery::iterator::iterator(const iterator& other) = default;

CQuery::iterator& CQuery::iterator::operator=(const iterator& other) = default;

CQuery::iterator::~iterator() = default;

const CTerms& CQuery::iterator::operator*() const {
  if (!state_) throw std::out_of_range("prolog::CQuery::iterator: the end iterator has no solution");
  return state_->live_query().terms();
}

const CTerms& CQuery::iterator::operator->() const { return **this; }

CQuery::iterator& CQuery::iterator::operator++() {
  if (!state_) throw std::out_of_range("prolog::CQuery::iterator: stepping past the end");
  step();
  return *this;
}

// Equal when both share one state or both are at the end; the solutions themselves are not
// compared.
bool CQuery::iterator::operator==(const iterator& other) const { return state_ == other.state_; }

bool CQuery::iterator::operator!=(const iterator& other) const { return !(*this == other); }

void CQuery::iterator::step() {
  bool found;
  try {
    found = state_->live_query().next();
  } catch (const PlException& error) {
    throw to_prolog_exception(error);
  }
  if (!found) state_.reset();
}

}  // namespace prolog
