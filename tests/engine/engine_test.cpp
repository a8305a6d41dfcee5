// Start-up, shut-down and thread attachment, each scenario in a process of
// its own (engine_scenarios.cpp).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <type_traits>
#include <utility>

#include <sys/stat.h>
#include <unistd.h>

#include <boost/filesystem.hpp>

#include "support/child_process.h"
#include "support/temporary_directory.h"

#include <prolog/engine.h>

namespace {

using ::testing::HasSubstr;
using prolog_test::ChildResult;
using prolog_test::TemporaryDirectory;

const std::string kScenarios = ENGINE_SCENARIOS;
const std::string kState = PROLOG_EMBED_TEST_STATE;

ChildResult scenario(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment = {}) {
  return prolog_test::run_child(kScenarios, arguments, environment);
}

// A copy of the default state under `name` in `directory`.
std::string copy_of_state(const TemporaryDirectory& directory, const std::string& name) {
  const std::string folder = directory.file("dir with blanks");
  boost::filesystem::create_directories(folder);
  const std::string state = folder + "/" + name;
  boost::filesystem::copy_file(kState, state);
  return state;
}

const std::vector<std::string> kUtf8Locale{"LC_ALL=C.UTF-8"};
const std::vector<std::string> kCLocale{"LC_ALL=C"};

// What the start scenario prints for a state refused for `why`.
std::string refusal(const std::string& state, const std::string& why) {
  return "PlError: failed to initialise: the saved state \"" + state + "\" " + why + "\n";
}

void expect_clean_exit(const ChildResult& result) {
  EXPECT_TRUE(result.exited) << "ended by signal " << result.signal << "\n" << result.errors;
  EXPECT_EQ(result.exit_code, 0) << result.output << result.errors;
}

TEST(EngineStartTest, StartsFromTheDefaultStateSilently) {
  const std::string before = prolog_test::read_file(kState);
  ChildResult result = scenario({"start", kState});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "started\nshut down\n");
  EXPECT_EQ(result.errors, "");
  // A state that stored the build's goal would run it again and rewrite itself.
  EXPECT_EQ(prolog_test::read_file(kState), before);
}

TEST(EngineStartTest, PassesAPathWithBlanksAndNonAsciiBytesUnchanged) {
  TemporaryDirectory directory;
  const std::string state = copy_of_state(directory, "\xC3\xA9tat \xE2\x82\xAC copy.state");
  ChildResult result = scenario({"start", state}, kUtf8Locale);
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "started\nshut down\n");
}

// The constructors take the standard library's paths beside Boost's, and
// texts without ambiguity; a thread's engine needs no argument.
static_assert(std::is_constructible<prolog::CBasePrologEngine, const char*>::value, "");
static_assert(std::is_constructible<prolog::CBasePrologEngine, std::string>::value, "");
static_assert(std::is_constructible<prolog::CBasePrologEngine, std::filesystem::path>::value, "");
static_assert(std::is_constructible<prolog::CBasePrologEngine, boost::filesystem::path>::value, "");
static_assert(std::is_constructible<prolog::CBasePrologEngine, std::filesystem::path,
                                    prolog::text_encoding>::value, "");
static_assert(std::is_default_constructible<prolog::CPrologEngine>::value, "");
static_assert(std::is_constructible<prolog::CPrologEngine, const char*>::value, "");
static_assert(std::is_constructible<prolog::CPrologEngine, std::filesystem::path>::value, "");

TEST(EngineStartTest, StartsFromAStandardPathAndAttachesWithoutAnArgument) {
  TemporaryDirectory directory;
  const std::string state = copy_of_state(directory, "\xC3\xA9tat copy.state");
  ChildResult result = scenario({"start-standard-path", state}, kUtf8Locale);
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "started and attached\n");
}

// The runtime decodes its start-up arguments with the environment's locale
// and aborts on bytes it cannot decode; such a path is refused instead.
TEST(EngineStartTest, RefusesAPathTheRuntimeCannotDecode) {
  TemporaryDirectory directory;
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {copy_of_state(directory, "latin1-\xE9t\xE9.state"), kUtf8Locale},
      {copy_of_state(directory, "utf8-\xC3\xA9.state"), kCLocale},
  };
  for (const auto& c : cases) {
    ChildResult result = scenario({"start", c.first}, c.second);
    EXPECT_TRUE(result.exited) << c.first << " ended the process by signal " << result.signal;
    EXPECT_EQ(result.output, refusal(c.first, "has a name the runtime cannot decode in the locale's "
                                              "character encoding"))
        << c.first;
  }
}

TEST(EngineStartTest, RefusesStatesItCannotUseWithoutEndingTheProcess) {
  TemporaryDirectory directory;
  const std::string garbage = directory.file("garbage.state");
  prolog_test::write_file(garbage, std::string(70000, 'x') + "PK");
  const std::string empty_file = directory.file("empty.state");
  prolog_test::write_file(empty_file, "");
  const std::string truncated = directory.file("truncated.state");
  const std::string whole = prolog_test::read_file(kState);
  prolog_test::write_file(truncated, whole.substr(0, whole.size() / 2));
  // A zip archive, but not a saved state: it lacks the boot image.
  const std::string other_zip = directory.file("other.zip");
  prolog_test::write_file(other_zip, std::string("PK\x05\x06", 4) + std::string(18, '\0'));

  const std::pair<std::string, const char*> cases[] = {
      {directory.file("missing.state"), "does not exist"},
      {"", "does not exist"},
      {directory.file("missing/below.state"), "does not exist"},
      {directory.path(), "is not a regular file"},
      {"/dev/null", "is not a regular file"},
      {garbage, "is not a saved state"},
      {empty_file, "is not a saved state"},
      {truncated, "is not a saved state"},
      {other_zip, "is not a saved state"},
  };
  for (const auto& c : cases) {
    ChildResult result = scenario({"start", c.first});
    EXPECT_TRUE(result.exited) << "state '" << c.first << "' ended the process by signal "
                               << result.signal;
    EXPECT_EQ(result.exit_code, 3) << c.first;
    EXPECT_EQ(result.output, refusal(c.first, c.second));
  }
}

// Root reads every file, so the scenario gives up root's rights first: the
// state is a file that user may find but not read.
TEST(EngineStartTest, SaysWhenTheStateCannotBeRead) {
  TemporaryDirectory directory;
  const std::string state = copy_of_state(directory, "locked.state");
  for (const std::string& folder : {directory.path(), directory.file("dir with blanks")}) {
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
  }
  ASSERT_EQ(::chmod(state.c_str(), 0), 0);
  ChildResult result = scenario({"start-unprivileged", state});
  if (result.output == "no user nobody\n") GTEST_SKIP() << "no unprivileged user to run as";
  EXPECT_EQ(result.output, refusal(state, "cannot be read")) << result.errors;
}

TEST(EngineStartTest, StartsAfterARefusedState) {
  ChildResult result = scenario({"start-after-failure", "/nonexistent/state", kState});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, refusal("/nonexistent/state", "does not exist") + "started\nshut down\n");
}

TEST(EngineStartTest, RunsOncePerProcess) {
  ChildResult twice = scenario({"start-twice", kState});
  expect_clean_exit(twice);
  EXPECT_THAT(twice.output, HasSubstr("PlError: the Prolog runtime is already running"));

  ChildResult again = scenario({"restart", kState});
  expect_clean_exit(again);
  EXPECT_THAT(again.output, HasSubstr("PlError: the Prolog runtime was shut down"));
}

TEST(EngineAttachTest, ReportsAnAttachmentWithoutARuntime) {
  ChildResult result = scenario({"attach-without-runtime"});
  expect_clean_exit(result);
  EXPECT_THAT(result.output, HasSubstr("PlError: cannot attach a Prolog engine"));
}

TEST(EngineAttachTest, NothingWorksWithoutARuntimeAndNothingCrashes) {
  ChildResult result = scenario({"use-without-runtime"});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "refused 3\n");

  ChildResult outlived = scenario({"outlive-runtime", kState});
  expect_clean_exit(outlived);
  EXPECT_THAT(outlived.output, HasSubstr("reading: no Prolog engine on this thread"));
  EXPECT_THAT(outlived.output, HasSubstr("stepping: the query cannot be stepped: no Prolog engine"));
  EXPECT_THAT(outlived.output, HasSubstr("outlived\n"));
}

TEST(EngineAttachTest, AttachesTheMainThreadAndEightWorkersAtOnce) {
  ChildResult result = scenario({"threads", kState});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "good 10\n");
  EXPECT_EQ(result.errors, "");
}

// Without the library's turns the engine aborted about one run in ten of
// this size (and the raw C API alike, three in ten of 48,000).
TEST(EngineAttachTest, ThreadsAttachingAndDetachingAtOnceNeverEndTheProcess) {
  ChildResult result = scenario({"attach-churn", kState, "1000"});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "calls 16000\n");
}

// The engine's gc thread collects atoms while the runtime shuts down unless
// it is stopped first; then now and then it crashed the exit, or the
// shut-down complained that it could not stop the engine's threads.
TEST(EngineShutDownTest, ExitsCleanlyWhileTheGcThreadHasWork) {
  TemporaryDirectory directory;
  const std::string program = directory.file("garbage.iq");
  prolog_test::write_file(program,
                          "make_garbage :- forall(between(1, 300000, I), atom_concat(g, I, _)).\n");
  // PROLOG_EMBED_EXIT_RUNS sets the number of exits (the sanitizer build's
  // slow start-ups take fewer).
  const char* runs_text = std::getenv("PROLOG_EMBED_EXIT_RUNS");
  const int runs = runs_text && std::atoi(runs_text) > 0 ? std::atoi(runs_text) : 30;
  for (int run = 0; run < runs; ++run) {
    ChildResult result = scenario({"exit-after-garbage", kState, program});
    expect_clean_exit(result);
    EXPECT_EQ(result.errors, "") << "run " << run;
    if (HasFailure()) break;
  }
}

// The runtime's memory was reclaimed while a program's own threads still
// ran: an exit right after a goal started a detached thread crashed in most
// runs (the engine's crash handler reporting a thread of its own, the exit
// status often still 0).
TEST(EngineShutDownTest, ExitsCleanlyWhateverThreadsTheProgramsLeftRunning) {
  TemporaryDirectory directory;
  const std::string just_started = directory.file("just_started.iq");
  prolog_test::write_file(just_started,
                          "start_threads :- thread_create((repeat, fail), _, [detached(true)]).\n");
  const std::string every_kind = directory.file("every_kind.iq");
  prolog_test::write_file(
      every_kind,
      "start_threads :-\n"
      "    thread_create((repeat, fail), _, [detached(true)]),\n"
      "    pipe(In, _), thread_create(read(In, _), _, [detached(true)]),\n"
      "    thread_create(thread_get_message(_), _, [detached(true)]),\n"
      "    thread_create(setup_call_cleanup(true, true, (repeat, fail)), _, [detached(true)]),\n"
      "    thread_create(sleep(1000), _, []),\n"
      "    thread_create((repeat, fail), Spinner, []),\n"
      "    nb_setval(spinner, Spinner).\n"
      "wait_for_spinner :- nb_getval(spinner, Spinner), thread_join(Spinner, _).\n");
  const char* runs_text = std::getenv("PROLOG_EMBED_EXIT_RUNS");
  const int runs = runs_text && std::atoi(runs_text) > 0 ? std::atoi(runs_text) : 20;
  // The threads of every kind take the engine's second of waiting for them
  // at each exit: fewer runs of those.
  const std::pair<std::string, int> programs[] = {{just_started, runs},
                                                   {every_kind, std::max(1, runs / 5)}};
  for (const auto& [program, program_runs] : programs) {
    for (int run = 0; run < program_runs; ++run) {
      ChildResult result = prolog_test::run_child(
          kScenarios, {"exit-with-prolog-threads", kState, program}, {}, std::chrono::seconds(60));
      EXPECT_FALSE(result.timed_out) << program << " run " << run;
      expect_clean_exit(result);
      EXPECT_EQ(result.errors, "") << program << " run " << run;
      if (program == every_kind) {
        EXPECT_THAT(result.output, HasSubstr("Time limit exceeded")) << "run " << run;
      }
      if (HasFailure()) return;
    }
  }
}

TEST(EngineEnvironmentTest, LoadedProgramsUseLibraryPredicates) {
  TemporaryDirectory directory;
  const std::string program = directory.file("program.iq");
  prolog_test::write_file(program,
                          "item(c). item(a). item(b).\n"
                          "answer(N, S) :- aggregate_all(count, item(_), N),\n"
                          "    findall(X, item(X), Xs), msort(Xs, S0), last(S0, _), S = S0.\n");
  ChildResult result = scenario({"library-predicates", kState, program});
  expect_clean_exit(result);
  EXPECT_EQ(result.output, "3 [a,b,c]\n");
  EXPECT_EQ(result.errors, "");
}

}  // namespace
