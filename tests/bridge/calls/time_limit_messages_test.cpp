// The engine's message for a time limit, which the library loads when a
// host first sets one. Alone in its executable: the load happens once per
// process.

#include <gmock/gmock.h>

#include <chrono>
#include <string>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"

namespace {

using std::chrono::milliseconds;

class TimeLimitMessagesTest : public InterpreterTest {};

// A load that failed (here the library directory was out of reach) is tried
// again by a later call under a limit, and then the limit reads as the
// engine says it.
TEST_F(TimeLimitMessagesTest, AFailedLoadIsTriedAgain) {
  load("spin :- spin.\n"
       "hide_library :- forall(retract(user:file_search_path(library, D)), assertz(hidden(D))).\n"
       "show_library :- forall(retract(hidden(D)), assertz(user:file_search_path(library, D))).\n");
  ASSERT_TRUE(holds("\\+ current_module(time)"));
  ASSERT_TRUE(prolog.query(module, "hide_library", {}));
  prolog::CInterpreter limited;
  limited.set_time_limit(milliseconds(100));
  ASSERT_TRUE(prolog.query(module, "show_library", {}));
  ASSERT_TRUE(holds("\\+ current_module(time)")) << "the first load did not fail";

  EXPECT_EQ(prolog_test::thrown_message([&] { limited.query(module, "spin", {}); }),
            "Time limit exceeded");
}

}  // namespace
