// Eight threads query a module through every kind of call while another
// thread reloads the module's package hundreds of times, alternating
// between two versions of the program: no call fails or throws, the
// process survives, and every answer comes from one version. Each answer is
// checked against the version it names: a call that met part of one
// program and part of the other, or none of it, gives itself away.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <boost/filesystem.hpp>

#include <prolog/prolog.h>

#include "support/engine_environment.h"
#include "support/temporary_directory.h"

namespace {

constexpr int kItems = 300;
constexpr int kReaders = 8;
constexpr int kReloads = 200;

// Version v of the program: every price names its version, and the rules
// join predicates, so a call spanning two programs cannot agree with
// itself.
std::string program(int version) {
  const std::string v = "v" + std::to_string(version);
  std::string text = "version(" + v + ").\n";
  for (int k = 0; k < kItems; ++k) {
    text += "price(i" + std::to_string(k) + ", p" + std::to_string(k * version) + ", " + v + ").\n";
  }
  text +=
      "answer(Item, V1, Price, V2) :- version(V1), price(Item, Price, V2).\n"
      "consistent :- version(V), aggregate_all(count, price(_, _, V), " + std::to_string(kItems) +
      "), \\+ (price(_, _, W), W \\== V).\n";
  return text;
}

class ReloadStormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int version = 1; version <= 2; ++version) {
      // One source name for both versions, as a service's rules have:
      // loading the other version is a reload of the same program.
      const std::string source = directory.file("v" + std::to_string(version) + "/rules.p");
      boost::filesystem::create_directories(directory.file("v" + std::to_string(version)));
      prolog_test::write_file(source, program(version));
      ASSERT_TRUE(prolog.qcompile(module + "_compiling", source));
    }
    boost::filesystem::create_directories(directory.file("live"));
    put_in_place(1);
    ASSERT_TRUE(prolog.consult(module, live_package()));
  }

  std::string live_package() const { return directory.file("live/rules.biq"); }

  // Replaces the live package by version `version`, as a deployment does.
  void put_in_place(int version) {
    const std::string next = directory.file("live/next.biq");
    boost::filesystem::copy_file(directory.file("v" + std::to_string(version) + "/rules.p.biq"), next,
                                 boost::filesystem::copy_option::overwrite_if_exists);
    boost::filesystem::rename(next, live_package());
  }

  void report(const std::string& problem) {
    std::lock_guard<std::mutex> lock(mutex);
    if (problems.size() < 10) problems.push_back(problem);
    ++problem_count;
  }

  // Runs `call` until the reloads are over, counting the rounds.
  template <typename Call>
  std::thread reader(Call call) {
    return std::thread([this, call] {
      prolog::CPrologEngine engine("");
      prolog::CInterpreter interpreter;
      do {
        try {
          call(interpreter);
        } catch (const std::exception& error) {
          report(std::string("threw: ") + error.what());
        }
        ++rounds;
      } while (!reloads_done);
    });
  }

  // A walk of every price: one version's 300 prices.
  void walk_prices() {
    prolog::CQuery query("price(Item, Price, Version)", module);
    int count = 0;
    std::string version;
    for (auto it = query.begin(); it != query.end(); ++it, ++count) {
      const prolog::CTerms& solution = *it;
      if (count == 0) version = solution[2];
      const int k = std::stoi(solution[0].substr(1));
      const int v = std::stoi(solution[2].substr(1));
      if (solution[2] != version || solution[1] != "p" + std::to_string(k * v)) {
        report("price walk mixed " + version + " with " + solution[0] + "/" + solution[1] + "/" + solution[2]);
        return;
      }
    }
    if (count != kItems) report("price walk gave " + std::to_string(count) + " solutions");
  }

  // A walk of a rule joining two predicates.
  void walk_answers() {
    prolog::CGoalQuery query("answer(Item, V1, Price, V2)", module);
    int count = 0;
    std::string version;
    for (auto it = query.begin(); it != query.end(); ++it, ++count) {
      if (count == 0) version = query["V1"];
      if (query["V1"] != version || query["V2"] != version) {
        report("answer walk mixed " + version + " with " + query["V1"] + "/" + query["V2"]);
        return;
      }
    }
    if (count != kItems) report("answer walk gave " + std::to_string(count) + " solutions");
  }

  // Readers of every kind, then the reloads; `extra` threads join them.
  void storm(std::vector<std::thread> extra) {
    std::vector<std::thread> threads = std::move(extra);
    for (int i = 0; i < kReaders; ++i) {
      switch (i % 3) {
        case 0:
          threads.push_back(reader([this](prolog::CInterpreter& interpreter) {
            if (!interpreter.query(module, "consistent", {})) report("consistent/0 was false");
          }));
          break;
        case 1:
          threads.push_back(reader([this](prolog::CInterpreter&) { walk_prices(); }));
          break;
        default:
          threads.push_back(reader([this](prolog::CInterpreter&) { walk_answers(); }));
      }
    }
    int failed_loads = 0;
    for (int i = 1; i <= kReloads; ++i) {
      put_in_place(1 + i % 2);
      try {
        if (!prolog.consult(module, live_package())) ++failed_loads;
      } catch (const std::exception& error) {
        report(std::string("a reload threw: ") + error.what());
      }
    }
    reloads_done = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(failed_loads, 0);
    EXPECT_GE(rounds.load(), kReaders);
    EXPECT_EQ(problem_count, 0);
    for (const std::string& problem : problems) ADD_FAILURE() << problem;
  }

  prolog_test::TemporaryDirectory directory;
  prolog::CInterpreter prolog;
  const std::string module = prolog_test::test_module();
  std::atomic<bool> reloads_done{false};
  std::atomic<long> rounds{0};
  std::mutex mutex;
  std::vector<std::string> problems;
  long problem_count = 0;
};

TEST_F(ReloadStormTest, EveryAnswerComesFromOneVersion) { storm({}); }

// Facts added and removed by the host live beside the loaded program, in
// the same module: the reloads leave them as the host left them.
TEST_F(ReloadStormTest, AssertzAndRetractallOnAnotherPredicateGoOnMeanwhile) {
  std::vector<std::thread> extra;
  extra.push_back(reader([this](prolog::CInterpreter& interpreter) {
    const std::string note = "n" + std::to_string(rounds.load());
    if (!interpreter.assertz(module, "note", {note})) report("assertz was false");
    if (!interpreter.query(module, "note", {note})) report("the note just asserted is gone");
    if (!interpreter.retractall(module, "note", {}, 1)) report("retractall was false");
    if (interpreter.query(module, "note", {note})) report("the note just retracted is there");
  }));
  storm(std::move(extra));
}

}  // namespace
