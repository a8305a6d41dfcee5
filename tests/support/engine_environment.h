// The Prolog runtime of a test process, and helpers for tests that use it.

#ifndef PROLOG_TESTS_SUPPORT_ENGINE_ENVIRONMENT_H
#define PROLOG_TESTS_SUPPORT_ENGINE_ENVIRONMENT_H

#include <string>

namespace prolog_test {

// The saved state the tests start from: the build's default state.
std::string default_state_path();

// A module name of the running test's own, so that tests sharing one
// process do not see each other's clauses.
std::string test_module();

}  // namespace prolog_test

#endif  // PROLOG_TESTS_SUPPORT_ENGINE_ENVIRONMENT_H
