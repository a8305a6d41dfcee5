// Threads loading one package into one module at the same time: one load,
// whose end every one of them waits for.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
TEST(SharedLoadTest, ThreadsLoadingOnePackageIntoOneModuleAtOnceMakeOneLoad) {
  const TemporaryDirectory programs;
  const std::string source = programs.file("rules.p");
  write_file(source,
             "first.\n"
             ":- ( catch(message_queue_property(gate, _), _, fail)\n"
             "   -> flag(loads, N, N + 1), assertz(probe:inside), thread_get_message(gate, go)\n"
             "   ;  true ).\n"
             "last.\n");
  prolog::CInterpreter prolog;
  ASSERT_TRUE(prolog.qcompile("c", source));
  const std::string package = source + ".biq";
  const std::string module = prolog_test::test_module();
  ASSERT_TRUE(prolog.query("probe", "message_queue_create", {"gate"}));
  ASSERT_TRUE(prolog::CGoalQuery("dynamic(inside/0)", "probe").once());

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
  prolog::CGoalQuery loads("flag(loads, N, N)", "probe");
  ASSERT_TRUE(loads.once());
  EXPECT_EQ(loads["N"], "1");
}

}  // namespace
