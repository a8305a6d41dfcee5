// Walking millions of solutions and reading every argument: the engine's
// string buffers and term references do not pile up.

#include <gmock/gmock.h>

#include "support/process_memory.h"

#include "support/interpreter_fixture.h"

namespace {

class QueryVolumeTest : public InterpreterTest {};

TEST_F(QueryVolumeTest, WalksTwoMillionSolutionsReadingEveryArgument) {
  load("row(N, f(N, g(x)), P) :- between(1, 2000000, N), P = N-N.\n");
  prolog::CQuery query("row(N, C, P)", module);
  long rows = 0;
  long sum = 0;
  long memory_at_start = 0;
  for (auto it = query.begin(); it != query.end(); ++it) {
    const prolog::CTerms& terms = *it;
    const std::string n = terms[0];
    sum += std::stol(n);
    ASSERT_EQ(terms[1], n + ",x");
    ASSERT_EQ(terms[2], n + "," + n);
    if (++rows == 100000) memory_at_start = prolog_test::resident_kilobytes();
  }
  EXPECT_EQ(rows, 2000000);
  EXPECT_EQ(sum, 2000000L * 2000001L / 2);
  EXPECT_LT(prolog_test::resident_kilobytes() - memory_at_start, 16 * 1024) << "kilobytes the process grew by";
}

}  // namespace
