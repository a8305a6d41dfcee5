// Each kind of call, failing and refused ones included, made many times
// over: the process's resident memory stays flat. The bound is generous
// (allocator slack, the engine's stacks settling); a leak of even a few
// bytes per call would pass it.
//
// PROLOG_EMBED_SOAK_CALLS sets the calls per kind (default 300000). To
// stay within CI's time, the kinds whose every call makes an error message
// (about 150 microseconds each) make a tenth of them, and the kinds that
// load files a hundredth, and compiling a thousandth.

#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "support/interpreter_fixture.h"
#include "support/thrown_message.h"
#include "support/process_memory.h"
#include "support/query_walk.h"

#include <boost/filesystem.hpp>

namespace {

long soak_calls() {
  const char* text = std::getenv("PROLOG_EMBED_SOAK_CALLS");
  const long calls = text ? std::atol(text) : 300000;
  return calls > 0 ? calls : 300000;
}

constexpr long kBoundKilobytes = 16 * 1024;

struct Kind {
  const char* name;
  long divisor;  // of the calls per kind
  std::function<void()> call;
};

constexpr long kAll = 1;
constexpr long kMessages = 10;
constexpr long kFiles = 100;
constexpr long kCompiles = 1000;

class SoakTest : public InterpreterTest {
 protected:
  long solutions(const std::string& goal) { return prolog_test::walked_solutions(goal, module); }

  static void refused(const std::function<void()>& call) {
    if (!prolog_test::refused(call)) ADD_FAILURE() << "not refused";
  }
};

TEST_F(SoakTest, EveryKindOfCallLeavesResidentMemoryFlat) {
  load("item(a). item(f(b, [c])). item(\"d\").\n");
  const std::string rules = directory.file("rules.iq");
  prolog_test::write_file(rules, "rule(1). rule(2).\n");
  const std::string source = directory.file("source.p");
  prolog_test::write_file(source, "packaged(1).\n");
  ASSERT_TRUE(prolog.qcompile(module + "_compiling", source));
  const std::string nul_name = rules + std::string(1, '\0') + ".iq";

  const std::vector<Kind> kinds = {
      {"assertz, then retractall", kAll, [&] {
         EXPECT_TRUE(prolog.assertz(module, "fact", {"1", "f(X, [a])"}));
         EXPECT_TRUE(prolog.retractall(module, "fact", {"1"}, 2));
       }},
      {"retractall, nothing to remove", kAll,
       [&] { EXPECT_TRUE(prolog.retractall(module, "fact", {"2"}, 2)); }},
      {"assertz, syntax error", kMessages,
       [&] { refused([&] { prolog.assertz(module, "fact", {"f(", "x"}); }); }},
      {"assertz, text reaching outside", kMessages,
       [&] { refused([&] { prolog.assertz(module, "fact", {"a)), '$x'((b", "x"}); }); }},
      {"query, true", kAll, [&] { EXPECT_TRUE(prolog.query(module, "item", {"a"})); }},
      {"query, false", kAll, [&] { EXPECT_FALSE(prolog.query(module, "item", {"z"})); }},
      {"query, unknown predicate", kMessages,
       [&] { refused([&] { prolog.query(module, "no_such_predicate", {"a"}); }); }},
      {"query, too many arguments", kMessages,
       [&] { refused([&] { prolog.query(module, "p", std::vector<std::string>(1025, "a")); }); }},
      {"CQuery, walked and read", kAll, [&] { EXPECT_EQ(solutions("item(X)"), 3); }},
      {"CQuery, unreadable goal", kMessages, [&] { refused([&] { prolog::CQuery("item(", module); }); }},
      {"CQuery, two terms", kMessages, [&] { refused([&] { prolog::CQuery("item(X). item(Y)", module); }); }},
      {"consult, file name with NUL", kAll, [&] { refused([&] { prolog.consult(module, nul_name); }); }},
      {"consult, compiled file", kFiles, [&] { EXPECT_TRUE(prolog.consult(module, rules)); }},
      {"consult, package", kFiles, [&] { EXPECT_TRUE(prolog.consult(module, source + ".biq")); }},
      {"qcompile", kCompiles, [&] { EXPECT_TRUE(prolog.qcompile(module + "_compiling", source)); }},
  };

  const long calls = soak_calls();
  std::printf("%-32s %9s %12s %12s %10s\n", "kind", "calls", "start KiB", "end KiB", "s");
  for (const Kind& kind : kinds) {
    const long count = calls / kind.divisor;
    for (long i = 0; i < 1000; ++i) kind.call();  // first-use costs
    const long start = prolog_test::resident_kilobytes();
    const auto began = std::chrono::steady_clock::now();
    for (long i = 0; i < count && !HasFailure(); ++i) kind.call();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - began;
    const long end = prolog_test::resident_kilobytes();
    std::printf("%-32s %9ld %12ld %12ld %10.1f\n", kind.name, count, start, end, took.count());
    EXPECT_LT(end - start, kBoundKilobytes) << kind.name << ": kilobytes the process grew by";
    if (HasFailure()) break;
  }
}

// A service replacing its rules package while it runs: the same package
// path reloaded 10,000 times (a thirtieth of the calls per kind), each time
// with another of twenty versions, every one with atoms of its own. The
// replaced programs do not pile up: resident memory, the engine's count of
// clause code (its count of clauses misses clauses loaded from compiled
// files, yet counts them off when they go) and its atom count stay within
// generous bounds.
TEST_F(SoakTest, TenThousandReloadsOfAChangingPackageLeaveNothingBehind) {
  constexpr int kVersions = 20;
  constexpr int kFacts = 50;
  for (int v = 0; v < kVersions; ++v) {
    const std::string folder = directory.file("v" + std::to_string(v));
    boost::filesystem::create_directories(folder);
    std::string text = "version(v" + std::to_string(v) + ").\n";
    for (int k = 0; k < kFacts; ++k) {
      text += "price(i" + std::to_string(k) + ", v" + std::to_string(v) + "_" + std::to_string(k) +
              ", \"text " + std::to_string(v) + "\").\n";
    }
    prolog_test::write_file(folder + "/rules.p", text);
    ASSERT_TRUE(prolog.qcompile(module + "_compiling", folder + "/rules.p"));
  }
  const std::string live = directory.file("rules.biq");
  const auto reload = [&](long round) {
    const int v = static_cast<int>(round % kVersions);
    boost::filesystem::copy_file(directory.file("v" + std::to_string(v) + "/rules.p.biq"), live,
                                 boost::filesystem::copy_option::overwrite_if_exists);
    EXPECT_TRUE(prolog.consult(module, live));
    EXPECT_TRUE(prolog.query(module, "version", {"v" + std::to_string(v)}));
  };
  const auto statistic = [&](const std::string& key) {
    prolog::CGoalQuery query("garbage_collect_atoms, statistics(" + key + ", N)", module);
    EXPECT_TRUE(query.once());
    return std::stol(query["N"]);
  };

  const long reloads = soak_calls() / 30;
  for (long i = 0; i < 2 * kVersions; ++i) reload(i);  // every version met once
  const long start = prolog_test::resident_kilobytes();
  const long codes = statistic("codes");
  const long atoms = statistic("atoms");
  for (long i = 0; i < reloads && !HasFailure(); ++i) reload(i);
  const long end = prolog_test::resident_kilobytes();
  std::printf("%ld reloads: resident %ld -> %ld KiB, clause code %ld -> %ld, atoms %ld -> %ld\n",
              reloads, start, end, codes, statistic("codes"), atoms, statistic("atoms"));
  EXPECT_LT(end - start, kBoundKilobytes);
  // One version's clauses are a few hundred cells of code.
  EXPECT_LT(statistic("codes") - codes, 100000);
  EXPECT_LT(statistic("atoms") - atoms, 10 * kVersions * kFacts);
}

}  // namespace
