// Loads into a module against the library's calls and walks into it: what
// a walk sees across a load, how long a load waits for a walk left open,
// and the thread that loads into a module it is itself inside (between the
// steps of a walk, from a host predicate inside a step, from a directive
// of the program being loaded). None of them may wait for itself.

#include <gmock/gmock.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <prolog/prolog.h>

#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

using std::chrono::milliseconds;
using ::testing::HasSubstr;

class ModuleGuardTest : public ::testing::Test {
 protected:
  // Version `version` of the program, always in the same file, so that
  // loading another version is a reload.
  void load_version(int version, const std::string& more = "") {
    const std::string v = "v" + std::to_string(version);
    prolog_test::write_file(program, "version(" + v + ").\n"
                            "item(a, " + v + "). item(b, " + v + "). item(c, " + v + ").\n"
                            "answer(X, V1, V2) :- item(X, V1), version(V2).\n" + more);
    ASSERT_TRUE(prolog.consult(module, program));
  }

  bool loaded(int version) { return prolog.query(module, "version", {"v" + std::to_string(version)}); }

  // The versions named by the solutions of answer/3, walked on this thread
  // with `between` run after the first solution.
  template <typename Between>
  std::vector<std::string> walk(Between between) {
    prolog::CGoalQuery query("answer(X, V1, V2)", module);
    std::vector<std::string> seen;
    for (auto it = query.begin(); it != query.end(); ++it) {
      seen.push_back(query["V1"] + "/" + query["V2"]);
      if (seen.size() == 1) between();
    }
    return seen;
  }

  prolog_test::TemporaryDirectory directory;
  const std::string program = directory.file("rules.iq");
  prolog::CInterpreter prolog;
  const std::string module = prolog_test::test_module();
};

const std::vector<std::string> kAllOfVersion1 = {"v1/v1", "v1/v1", "v1/v1"};

// A load on another thread waits for the walk: the walk ends on the
// program it started on (each solution after the first calls version/1
// anew), and the next one sees the new program.
TEST_F(ModuleGuardTest, AWalkSeesTheProgramItStartedOnToItsEnd) {
  load_version(1);
  std::future<void> reload;
  const std::vector<std::string> seen = walk([&] {
    reload = std::async(std::launch::async, [&] {
      prolog::CPrologEngine engine("");
      load_version(2);
    });
    std::this_thread::sleep_for(milliseconds(100));
  });
  EXPECT_EQ(seen, kAllOfVersion1);
  reload.get();
  EXPECT_EQ(walk([] {}), (std::vector<std::string>{"v2/v2", "v2/v2", "v2/v2"}));
}

// A host that leaves a walk open on one thread does not hold the module's
// loads, and with them every later call into the module, off for ever:
// the load gives up after its wait and loads nothing, and calls go on.
TEST_F(ModuleGuardTest, ALoadGivesUpOnAWalkLeftOpenAndLoadsNothing) {
  load_version(1);
  std::promise<void> opened, done;
  std::thread holder([&] {
    prolog::CPrologEngine engine("");
    prolog::CQuery query("item(X, V)", module);
    auto it = query.begin();
    opened.set_value();
    done.get_future().wait();
  });
  opened.get_future().wait();
  prolog.set_time_limit(milliseconds(300));
  try {
    load_version(2);
    ADD_FAILURE() << "the load did not wait for the open walk";
  } catch (const prolog::exception& error) {
    EXPECT_THAT(error.what(), HasSubstr("cannot load into module " + module));
    EXPECT_THAT(error.what(), HasSubstr("nothing was loaded"));
  }
  EXPECT_TRUE(loaded(1));
  std::thread caller([&] {
    prolog::CPrologEngine engine("");
    prolog::CInterpreter interpreter;
    EXPECT_TRUE(interpreter.query(module, "item", {"a", "v1"}));
  });
  caller.join();
  done.set_value();
  holder.join();
  load_version(2);
  EXPECT_TRUE(loaded(2));
}

// A walk left open when its thread's engine goes can never step again, so
// a load does not wait for it.
TEST_F(ModuleGuardTest, AWalkWhoseEngineIsGoneHoldsNoLoadOff) {
  load_version(1);
  std::unique_ptr<prolog::CQuery> orphan;
  std::thread owner([&] {
    prolog::CPrologEngine engine("");
    orphan.reset(new prolog::CQuery("item(X, V)", module));
    orphan->begin();
  });
  owner.join();
  prolog.set_time_limit(milliseconds(2000));
  load_version(2);
  EXPECT_TRUE(loaded(2));
}

// The thread that walks a module may load into it between two steps: the
// load does not wait for the thread's own walk. What the rest of that walk
// sees is the engine's: its choice points go on over the clauses they
// started on.
TEST_F(ModuleGuardTest, TheWalkingThreadMayLoadIntoTheModuleBetweenSteps) {
  load_version(1);
  prolog.set_time_limit(milliseconds(5000));
  const std::vector<std::string> seen = walk([&] { load_version(2); });
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(loaded(2));
}

// A host predicate called inside a step, and one called by a directive of
// the program being loaded, run on the thread that holds the module:
// their own calls and loads into it go ahead.
std::string g_module;
std::string g_program;

foreign_t reload_from_inside() {
  prolog::CInterpreter interpreter;
  interpreter.set_time_limit(milliseconds(5000));
  return interpreter.consult(g_module, g_program) ? TRUE : FALSE;
}

foreign_t query_from_a_directive() {
  prolog::CInterpreter interpreter;
  return interpreter.query(g_module, "item", {"a", "v2"}) ? TRUE : FALSE;
}

TEST_F(ModuleGuardTest, HostPredicatesOnTheHoldingThreadDoNotWaitForIt) {
  g_module = module;
  g_program = program;
  ASSERT_TRUE(PL_register_foreign_in_module(module.c_str(), "reload_from_inside", 0,
                                            reinterpret_cast<pl_function_t>(reload_from_inside), 0));
  ASSERT_TRUE(PL_register_foreign_in_module(module.c_str(), "query_from_a_directive", 0,
                                            reinterpret_cast<pl_function_t>(query_from_a_directive), 0));
  load_version(1, "reload :- reload_from_inside, version(V), assertz(after_reload(V)).\n"
                  ":- dynamic after_reload/1.\n");
  // The program the step loads runs a directive that calls back in.
  prolog_test::write_file(program, "version(v2).\nitem(a, v2).\n"
                          ":- query_from_a_directive -> assertz(directive_saw(v2)) ; true.\n"
                          ":- dynamic after_reload/1.\n");
  prolog.set_time_limit(milliseconds(5000));
  EXPECT_TRUE(prolog.query(module, "reload", {}));
  EXPECT_TRUE(prolog.query(module, "after_reload", {"v2"}));
  EXPECT_TRUE(prolog.query(module, "directive_saw", {"v2"}));
}

}  // namespace
