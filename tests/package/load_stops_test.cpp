// Loads of packages stopped by a time limit or an interrupt: the consult
// ends with the stop's exception, the engine prints nothing about it, and
// the module and the engine go on working.

#include <gmock/gmock.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <prolog/prolog.h>

#include <boost/filesystem.hpp>

#include "support/interpreter_fixture.h"

namespace {

using ::testing::HasSubstr;
using std::chrono::milliseconds;

// What `call` ends with: the message of its prolog::exception, or "true"
// or "false".
template <typename Call>
std::string outcome(Call call) {
  try {
    return call() ? "true" : "false";
  } catch (const prolog::exception& error) {
    return error.what();
  }
}

// What the process writes to standard error in its scope, the engine's
// messages and its own complaints alike, goes to a file.
class StandardErrorToFile {
 public:
  explicit StandardErrorToFile(const std::string& file) : saved_(::dup(2)) {
    std::fflush(stderr);
    const int target = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(target, 2);
    ::close(target);
  }
  ~StandardErrorToFile() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  StandardErrorToFile(const StandardErrorToFile&) = delete;
  StandardErrorToFile& operator=(const StandardErrorToFile&) = delete;

 private:
  int saved_;
};

class LoadStopsTest : public InterpreterTest {
 protected:
  // What `call` ends with, and (in `printed`) what it wrote to standard
  // error.
  template <typename Call>
  std::string outcome_printing(Call call, std::string& printed) {
    const std::string file = directory.file("stderr");
    std::string result;
    {
      const StandardErrorToFile redirected(file);
      result = outcome(call);
    }
    printed = prolog_test::read_file(file);
    return result;
  }

  // Compiles `text` as big.p into big.p.biq.
  std::string compile(const std::string& text) {
    const std::string source = directory.file("big.p");
    prolog_test::write_file(source, text);
    EXPECT_TRUE(prolog.qcompile(module, source));
    return source + ".biq";
  }

  // 40,000 facts, which take the engine some tens of milliseconds to load.
  std::string facts_package() {
    std::string text;
    for (int i = 0; i < 40000; ++i) {
      text += "fact(" + std::to_string(i) + ", \"text " + std::to_string(i) + "\", f(x, [a, b])).\n";
    }
    return compile(text);
  }

  // The module answers, and a load without a limit loads the whole program.
  void expect_loads_again(const std::string& package) {
    prolog.set_time_limit(milliseconds(0));
    EXPECT_TRUE(holds("true"));
    ASSERT_TRUE(prolog.consult(module, package));
    EXPECT_TRUE(holds("aggregate_all(count, fact(_, _, _), 40000)"));
  }

};

TEST_F(LoadStopsTest, ALimitStopsTheLoadAndSaysSo) {
  const std::string package = facts_package();
  for (const int limit : {1, 2, 5, 10, 20}) {
    prolog.set_time_limit(milliseconds(limit));
    std::string printed;
    const auto start = std::chrono::steady_clock::now();
    const std::string result = outcome_printing([&] { return prolog.consult(module, package); }, printed);
    const auto spent = std::chrono::steady_clock::now() - start;
    // The program takes longer than the short limits to read and load;
    // only a load that ended inside its limit (give or take the return to
    // the caller) may say it loaded.
    if (result == "true" && limit >= 10) {
      EXPECT_LT(spent, 2 * milliseconds(limit)) << limit;
    } else {
      EXPECT_THAT(result, HasSubstr("Time limit exceeded")) << limit;
    }
    EXPECT_EQ(printed, "") << limit;
    expect_loads_again(package);
  }
}

TEST_F(LoadStopsTest, AnInterruptStopsTheLoadAndSaysSo) {
  const std::string package = facts_package();
  for (int round = 0; round < 5; ++round) {
    prolog::CInterruptHandle handle;
    std::atomic<bool> done{false};
    std::atomic<bool> reached{false};
    std::thread interrupter([&] {
      while (!done && !reached) reached = handle.interrupt();
    });
    std::string printed;
    const std::string result = outcome_printing([&] { return prolog.consult(module, package); }, printed);
    done = true;
    interrupter.join();
    // A request that reached the load stops it.
    if (reached) {
      EXPECT_THAT(result, HasSubstr("Execution Aborted")) << round;
    }
    EXPECT_EQ(printed, "") << round;
    expect_loads_again(package);
  }
}

// Directives and initialization goals of the program run under the limit
// too: one that would run for ever is stopped, and so is the load, however
// the program is loaded (the host's package or compiled file, or a
// program's own consult of the compiled file).
TEST_F(LoadStopsTest, ADirectiveOrInitializationGoalThatRunsOnIsStopped) {
  const std::string flag = directory.file("spin");
  const std::string spin = "(exists_file('" + flag + "') -> repeat, fail ; true)";
  const std::string programs[] = {
      ":- " + spin + ".\nafter(directive).\n",
      ":- initialization(" + spin + ").\nafter(initialization).\n",
      "before.\n:- " + spin + ".\n:- assertz(ran(later_directive)).\n",
  };
  const std::string compiled = directory.file("big.p.iq");
  const std::function<bool()> loads[] = {
      [&] { return prolog.consult(module, directory.file("big.p.biq")); },
      [&] { return prolog.consult(module, compiled); },
      [&] { return prolog.query(module, "consult", {compiled}); },
  };
  for (const std::string& program : programs) {
    compile(program);
    for (std::size_t way = 0; way < sizeof loads / sizeof loads[0]; ++way) {
      prolog_test::write_file(flag, "");
      prolog.set_time_limit(milliseconds(200));
      std::string printed;
      EXPECT_THAT(outcome_printing(loads[way], printed), HasSubstr("Time limit exceeded")) << way << ": " << program;
      EXPECT_EQ(printed, "") << way << ": " << program;
      EXPECT_FALSE(holds("catch(ran(_), _, fail)")) << "a directive after the stop ran: " << way << ": " << program;
      prolog.set_time_limit(milliseconds(0));
      boost::filesystem::remove(flag);
      EXPECT_TRUE(loads[way]()) << way << ": " << program;
      EXPECT_TRUE(holds("catch(ran(_), _, fail)") || program.find("later_directive") == std::string::npos);
      EXPECT_TRUE(holds("retractall(ran(_))"));
    }
  }
}

}  // namespace
