// Scenarios that need a process of their own: each starts (or fails to
// start) the runtime itself. engine_test.cpp runs them as child processes.
//
//   engine_scenarios SCENARIO [ARGUMENTS...]
//
// Exit status 0 and the expected output mean the scenario went as it should.

#include <SWI-Prolog.h>

#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <prolog/prolog.h>

namespace {

int report(const PlError& error) {
  std::cout << "PlError: " << error.message << "\n";
  return 3;
}

// Runs between(1, 100, X), sum of X via the C API on the calling thread.
bool c_api_goal_works() {
  fid_t frame = PL_open_foreign_frame();
  term_t goal = PL_new_term_ref();
  term_t total = PL_new_term_ref();
  bool ok = PL_chars_to_term("aggregate_all(sum(X), between(1, 100, X), S)", goal) &&
            PL_call(goal, nullptr) && PL_get_arg(3, goal, total);
  int value = 0;
  ok = ok && PL_get_integer(total, &value) && value == 5050;
  PL_discard_foreign_frame(frame);
  return ok;
}

int start(const std::string& state) {
  try {
    prolog::CBasePrologEngine runtime(state);
    std::cout << "started\n";
  } catch (const PlError& error) {
    return report(error);
  }
  std::cout << "shut down\n";
  return 0;
}

// As start, but as the unprivileged user nobody when run as root, who reads
// only what others may read (root reads every file). Exit status 4: the
// rights could not be given up.
int start_unprivileged(const std::string& state) {
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) {
      std::cout << "no user nobody\n";
      return 4;
    }
    if (::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
        ::setuid(nobody->pw_uid) != 0) {
      std::cout << "cannot become nobody\n";
      return 4;
    }
    // A change of user leaves the process undumpable, and then a leak
    // checker could not stop its threads at exit.
    ::prctl(PR_SET_DUMPABLE, 1);
  }
  return start(state);
}

int start_after_failure(const std::string& bad, const std::string& good) {
  try {
    prolog::CBasePrologEngine runtime(bad);
    std::cout << "started from the bad state\n";
    return 1;
  } catch (const PlError& error) {
    std::cout << "PlError: " << error.message << "\n";
  }
  return start(good);
}

int start_twice(const std::string& state) {
  prolog::CBasePrologEngine runtime(state);
  try {
    prolog::CBasePrologEngine second(state);
    std::cout << "started twice\n";
    return 1;
  } catch (const PlError& error) {
    report(error);
  }
  prolog::CInterpreter prolog;
  return prolog.query("user", "true", {}) ? 0 : 1;
}

int restart(const std::string& state) {
  { prolog::CBasePrologEngine runtime(state); }
  try {
    prolog::CBasePrologEngine again(state);
    std::cout << "restarted\n";
    return 1;
  } catch (const PlError& error) {
    report(error);
  }
  return 0;
}

int attach_without_runtime() {
  try {
    prolog::CPrologEngine engine("");
    std::cout << "attached\n";
    return 1;
  } catch (const PlError& error) {
    report(error);
  }
  return 0;
}

// Every class refuses to work without a runtime instead of crashing.
int use_without_runtime() {
  int refused = 0;
  try {
    prolog::CInterpreter prolog;
    prolog.query("m", "true", {});
  } catch (const prolog::exception&) {
    ++refused;
  }
  try {
    prolog::CQuery query("true", "m");
  } catch (const prolog::exception&) {
    ++refused;
  }
  try {
    prolog::CTerms terms(1);
  } catch (const prolog::exception&) {
    ++refused;
  }
  std::cout << "refused " << refused << "\n";
  return refused == 3 ? 0 : 1;
}

// A query and an interpreter that outlive the runtime refuse to work and
// are destroyed without touching it.
int outlive_runtime(const std::string& state) {
  auto runtime = std::make_unique<prolog::CBasePrologEngine>(state);
  prolog::CInterpreter prolog;
  if (!prolog.assertz("m", "f", {"1"})) return 1;
  auto query = std::make_unique<prolog::CQuery>("f(X)", "m");
  auto solution = query->begin();
  runtime.reset();
  try {
    prolog.query("m", "f", {"1"});
    return 1;
  } catch (const prolog::exception&) {
  }
  try {
    std::cout << (*solution)[0] << "\n";
    return 1;
  } catch (const prolog::exception& error) {
    std::cout << "reading: " << error.what() << "\n";
  }
  try {
    ++solution;
    return 1;
  } catch (const prolog::exception& error) {
    std::cout << "stepping: " << error.what() << "\n";
  }
  query.reset();
  std::cout << "outlived\n";
  return 0;
}

int threads(const std::string& state) {
  prolog::CBasePrologEngine runtime(state);
  std::atomic<int> good{0};
  {
    prolog::CPrologEngine main_engine("");  // the start-up thread holds one too
    if (c_api_goal_works()) ++good;
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i) {
      workers.emplace_back([&good, i] {
        prolog::CPrologEngine engine("any path, it is not used");
        bool ok = c_api_goal_works();
        {
          prolog::CPrologEngine nested(std::to_string(i));
          ok = ok && c_api_goal_works();
        }
        ok = ok && c_api_goal_works();  // the outer attachment still holds
        prolog::CInterpreter prolog;
        ok = ok && prolog.assertz("worker" + std::to_string(i), "seen", {std::to_string(i)});
        if (ok) ++good;
      });
    }
    for (std::thread& worker : workers) worker.join();
    if (c_api_goal_works()) ++good;
  }
  std::cout << "good " << good << "\n";
  return good == 10 ? 0 : 1;
}

// Threads that come and go 16 at a time, each attaching an engine, making
// one call and destroying the engine: SWI-Prolog hands out the slots of
// attached engines from a free list that concurrent attachments and
// destructions corrupt, and then aborts the process.
int attach_churn(const std::string& state, int rounds) {
  prolog::CBasePrologEngine runtime(state);
  std::atomic<int> calls{0};
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::thread> batch;
    for (int t = 0; t < 16; ++t) {
      batch.emplace_back([&calls] {
        prolog::CPrologEngine engine;
        if (prolog::CInterpreter().query("system", "true", {})) ++calls;
      });
    }
    for (std::thread& thread : batch) thread.join();
  }
  std::cout << "calls " << calls << "\n";
  return calls == rounds * 16 ? 0 : 1;
}

int library_predicates(const std::string& state, const std::string& program) {
  prolog::CBasePrologEngine runtime(state);
  prolog::CInterpreter prolog;
  if (!prolog.consult("m", program)) return 1;
  prolog::CQuery answer("answer(Count, Sorted)", "m");
  auto it = answer.begin();
  if (it == answer.end()) return 1;
  std::cout << (*it)[0] << " " << (*it)[1] << "\n";
  return 0;
}

// Leaves the engine's gc thread with atoms to collect at the moment the
// runtime is shut down.
int exit_after_garbage(const std::string& state, const std::string& program) {
  prolog::CBasePrologEngine runtime(state);
  prolog::CInterpreter prolog;
  if (!prolog.consult("m", program)) return 1;
  return prolog.query("m", "make_garbage", {}) ? 0 : 1;
}

// Starts from a path of the standard library and attaches a thread with the
// default constructor.
int start_from_standard_path(const std::string& state) {
  try {
    prolog::CBasePrologEngine runtime{std::filesystem::path(state)};
    bool attached = false;
    std::thread([&] {
      prolog::CPrologEngine engine;
      attached = c_api_goal_works();
    }).join();
    std::cout << (attached ? "started and attached\n" : "not attached\n");
  } catch (const PlError& error) {
    return report(error);
  }
  return 0;
}

// Leaves the threads that start_threads/0 of `program` starts running when
// the host returns from main; where the program defines wait_for_spinner/0,
// it runs first under a time limit that ends it.
int exit_with_prolog_threads(const std::string& state, const std::string& program) {
  prolog::CBasePrologEngine runtime(state);
  prolog::CInterpreter prolog;
  if (!prolog.consult("m", program)) return 1;
  if (!prolog.query("m", "start_threads", {})) return 1;
  if (!prolog::CGoalQuery("current_predicate(wait_for_spinner/0)", "m").once()) return 0;
  prolog.set_time_limit(std::chrono::milliseconds(200));
  try {
    prolog.query("m", "wait_for_spinner", {});
    return 1;
  } catch (const prolog::exception& error) {
    std::cout << error.what() << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string scenario = args.empty() ? "" : args[0];
  if (scenario == "start" && args.size() == 2) return start(args[1]);
  if (scenario == "start-standard-path" && args.size() == 2) return start_from_standard_path(args[1]);
  if (scenario == "start-unprivileged" && args.size() == 2) return start_unprivileged(args[1]);
  if (scenario == "start-after-failure" && args.size() == 3) return start_after_failure(args[1], args[2]);
  if (scenario == "start-twice" && args.size() == 2) return start_twice(args[1]);
  if (scenario == "restart" && args.size() == 2) return restart(args[1]);
  if (scenario == "attach-without-runtime") return attach_without_runtime();
  if (scenario == "use-without-runtime") return use_without_runtime();
  if (scenario == "outlive-runtime" && args.size() == 2) return outlive_runtime(args[1]);
  if (scenario == "threads" && args.size() == 2) return threads(args[1]);
  if (scenario == "attach-churn" && args.size() == 3) return attach_churn(args[1], std::stoi(args[2]));
  if (scenario == "library-predicates" && args.size() == 3) return library_predicates(args[1], args[2]);
  if (scenario == "exit-after-garbage" && args.size() == 3) return exit_after_garbage(args[1], args[2]);
  if (scenario == "exit-with-prolog-threads" && args.size() == 3) {
    return exit_with_prolog_threads(args[1], args[2]);
  }
  std::cerr << "unknown scenario\n";
  return 2;
}
