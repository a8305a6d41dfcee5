// Walking every solution of a query the way a host reads them.

#ifndef PROLOG_TESTS_SUPPORT_QUERY_WALK_H
#define PROLOG_TESTS_SUPPORT_QUERY_WALK_H

#include <string>

#include <prolog/prolog.h>

namespace prolog_test {

// The number of solutions of `goal` in `module`, reading the first argument
// of each as text on the way.
inline long walked_solutions(const std::string& goal, const std::string& module) {
  prolog::CQuery query(goal, module);
  long count = 0;
  for (auto it = query.begin(); it != query.end(); ++it) {
    (*it)[0];
    ++count;
  }
  return count;
}

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_QUERY_WALK_H
