// Many calls leave nothing behind in the engine or in the process.

#include <SWI-Prolog.h>
#include <gmock/gmock.h>

#include "support/process_memory.h"

#include "support/interpreter_fixture.h"

namespace {

// Bytes in use on each of the engine's three stacks, as statistics/2 reports them.
struct Stacks {
  long local = 0;
  long global = 0;
  long trail = 0;
};

class ResourceUseTest : public InterpreterTest {
 protected:
  void SetUp() override {
    InterpreterTest::SetUp();
    // Collecting garbage first makes the figures count live data only, so two readings can be
    // compared.
    load("stacks(L, G, T) :- garbage_collect,\n"
         "    statistics(localused, L), statistics(globalused, G), statistics(trailused, T).\n"
         "item(1). item(2). item(3).\n");
  }

  Stacks stacks() {
    prolog::CQuery query("stacks(L, G, T)", module);
    auto it = query.begin();
    // Columns follow the order of the variables in the goal: L, G, T.
    return {std::stol((*it)[0]), std::stol((*it)[1]), std::stol((*it)[2])};
  }

  // One round of every kind of call, succeeding, failing and raising.
  void mixed_calls(int rounds) {
    for (int i = 0; i < rounds; ++i) {
      // Case 7 empties fact/3 every eight rounds, so the database does not grow. Round 0 adds
      // fact(0,...), round 1 looks for 1 and removes nothing, round 7 clears it.
      const std::string n = std::to_string(i % 50);
      switch (i % 8) {
        case 0: prolog.assertz(module, "fact", {n, "f(X, [a, b])", "'text'"}); break;
        case 1: prolog.retractall(module, "fact", {n}, 3); break;
        // The failing call: the number arrives as an atom, which does not match the integers in
        // item/1.
        case 2: prolog.query(module, "item", {n}); break;
        case 3: prolog.query(module, "member", {"b", "[a,b,c]"}); break;
        case 4: EXPECT_THROW(prolog.query(module, "no_such_predicate", {n}), prolog::exception); break;
        case 5: EXPECT_THROW(prolog.assertz(module, "fact", {"syntax("}), prolog::exception); break;
        case 6: EXPECT_THROW(prolog.query(module, "throw", {n}), prolog::exception); break;
        case 7: prolog.retractall(module, "fact", {}, 3); break;
      }
    }
  }
};

TEST_F(ResourceUseTest, ManyMixedCallsLeaveTheEngineAsTheyFoundIt) {
  mixed_calls(1000);  // first-use costs: atoms, clause indexes, the message system
  const Stacks before = stacks();
  // References are handed out in sequence, so the next one taken after the calls must be exactly
  // one higher.
  const term_t first_free = PL_new_term_ref();
  const long memory_before = prolog_test::resident_kilobytes();

  mixed_calls(100000);

  const term_t next_free = PL_new_term_ref();
  EXPECT_EQ(next_free, first_free + 1) << "term references were left behind";
  // Gives back both references, since the first stack reading was taken before either existed.
  PL_reset_term_refs(first_free);
  const Stacks after = stacks();
  EXPECT_EQ(after.local, before.local);
  EXPECT_LE(after.global, before.global + 1024);
  EXPECT_EQ(after.trail, before.trail);
  // Over 100000 calls, 16 MiB allows about 168 bytes a call, so even a small steady leak shows.
  EXPECT_LT(prolog_test::resident_kilobytes() - memory_before, 16 * 1024) << "kilobytes the process grew by";
}

}  // namespace
