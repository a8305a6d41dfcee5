// Threads loading one package into one module at the same time: one load,
// whose end every one of them waits for.

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <prolog/prolog.h>

#include "package/loading/shared_load.h"
#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

using prolog_test::TemporaryDirectory;
using prolog_test::write_file;

constexpr int kFollowers = 3;

// Polls `ready` every millisecond for at most ten seconds.
template <typename Ready>
bool eventually(Ready ready) {
  for (int i = 0; i < 10000; ++i) {
    if (ready()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// The program's load stops in a directive until the test lets it go on,
// so that the other threads' loads start while it runs; each load counts
// itself in the flag loads. (The directive does nothing while compiling,
// before the gate exists.)
class SharedLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string source = programs.file("rules.p");
    write_file(source,
               "first.\n"
               ":- ( catch(message_queue_property(gate, _), _, fail)\n"
               "   -> flag(loads, N, N + 1), assertz(probe:inside), thread_get_message(gate, go)\n"
               "   ;  true ).\n"
               "last.\n");
    ASSERT_TRUE(prolog.qcompile("c", source));
    package = source + ".biq";
    ASSERT_TRUE(prolog.query("probe", "message_queue_create", {"gate"}));
    ASSERT_TRUE(prolog::CGoalQuery("dynamic(inside/0)", "probe").once());
  }
  void TearDown() override {
    prolog.query("probe", "message_queue_destroy", {"gate"});
    prolog.retractall("probe", "inside", {}, 0);
    prolog::CGoalQuery("flag(loads, _, 0)", "probe").once();
  }

  std::string loads_made() {
    prolog::CGoalQuery loads("flag(loads, N, N)", "probe");
    EXPECT_TRUE(loads.once());
    return loads["N"];
  }

  const TemporaryDirectory programs;
  prolog::CInterpreter prolog;
  std::string package;
  const std::string module = prolog_test::test_module();
};

TEST_F(SharedLoadTest, ThreadsLoadingOnePackageIntoOneModuleAtOnceMakeOneLoad) {
  std::atomic<int> loaded_and_whole{0};
  const auto load = [&] {
    const prolog::CPrologEngine engine;
    prolog::CInterpreter own;
    if (own.consult(module, package) && own.query(module, "last", {})) ++loaded_and_whole;
  };
  std::thread first(load);
  EXPECT_TRUE(eventually([&] { return prolog.query("probe", "inside", {}); }));
  std::vector<std::thread> followers;
  for (int i = 0; i < kFollowers; ++i) followers.emplace_back(load);
  EXPECT_TRUE(eventually([&] { return prolog::threads_waiting_for_load(module, package) == kFollowers; }));
  EXPECT_TRUE(prolog.query("probe", "thread_send_message", {"gate", "go"}));
  first.join();
  for (std::thread& follower : followers) follower.join();

  EXPECT_EQ(loaded_and_whole.load(), 1 + kFollowers);
  EXPECT_EQ(loads_made(), "1");
}

// An interrupt of a thread that waits for another's load ends its wait as
// it ends any call of the thread; the load it waited for goes on.
TEST_F(SharedLoadTest, AnInterruptEndsAWaitForAnotherThreadsLoad) {
  std::atomic<bool> first_loaded{false};
  std::atomic<bool> first_ended{false};
  std::thread first([&] {
    const prolog::CPrologEngine engine;
    prolog::CInterpreter own;
    first_loaded = own.consult(module, package) && own.query(module, "last", {});
    first_ended = true;
  });
  EXPECT_TRUE(eventually([&] { return prolog.query("probe", "inside", {}); }));

  std::mutex handle_mutex;
  std::unique_ptr<prolog::CInterruptHandle> handle;
  std::atomic<bool> waited{false};
  std::string outcome;
  bool whole_after = false;
  std::thread waiter([&] {
    const prolog::CPrologEngine engine;
    prolog::CInterpreter own;
    {
      const std::lock_guard<std::mutex> lock(handle_mutex);
      handle.reset(new prolog::CInterruptHandle);
    }
    try {
      outcome = own.consult(module, package) ? "loaded" : "not loaded";
    } catch (const prolog::exception& error) {
      outcome = error.what();
    }
    waited = true;
    // The interrupt is over: the thread's next call runs.
    whole_after = eventually([&] { return first_ended.load(); }) && own.query(module, "last", {});
  });
  EXPECT_TRUE(eventually([&] { return prolog::threads_waiting_for_load(module, package) == 1; }));
  bool interrupted;
  {
    const std::lock_guard<std::mutex> lock(handle_mutex);
    interrupted = handle->interrupt();
  }
  EXPECT_TRUE(interrupted) << "the wait is a call that can be interrupted";
  EXPECT_TRUE(eventually([&] { return waited.load(); })) << "the wait ended before the load";
  EXPECT_FALSE(first_ended) << "the first load still runs";

  EXPECT_TRUE(prolog.query("probe", "thread_send_message", {"gate", "go"}));
  first.join();
  waiter.join();
  EXPECT_THAT(outcome, ::testing::HasSubstr("Execution Aborted"));
  EXPECT_TRUE(first_loaded);
  EXPECT_TRUE(whole_after);
  EXPECT_EQ(loads_made(), "1");
}

}  // namespace
