#!/bin/sh
# The hardening checks of CI, run after the regular suite by run-tests.sh:
#
#  1. the whole test suite built with AddressSanitizer and
#     UndefinedBehaviorSanitizer (build-asan) and run;
#  2. a valgrind memcheck run of a representative subset of the regular
#     build's tests (build);
#  3. every fuzz target for FUZZ_SECONDS each (default 30), two at a time,
#     from its committed corpus (build-fuzz, clang and libFuzzer).
#
# The stress and soak tests, and the replay of every fuzz corpus, are part
# of the regular suite itself. PROLOG_EMBED_HARDENING=0 skips all of this.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ "${PROLOG_EMBED_HARDENING:-1}" = 0 ] && exit 0
jobs=$(nproc)

echo "== sanitizer build of the suite"
asan="$root/build-asan"
# Unoptimized and without debug information, the build takes a third of
# the time; the sanitizers' reports still name every function.
cmake -S "$root" -B "$asan" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O0" \
  -DPROLOG_EMBED_BUILD_TESTS=ON -DPROLOG_EMBED_BUILD_DOCS=OFF -DPROLOG_EMBED_INSTALL=OFF \
  -DPROLOG_EMBED_BUILD_BENCHMARKS=OFF \
  -DPROLOG_EMBED_SANITIZE=address,undefined >/dev/null
cmake --build "$asan" --parallel "$jobs"
# Not run here: the hosts built against an install (no install rules in
# this build), the checks of resident memory (the sanitizers' shadow
# memory and quarantine make those figures meaningless), and a term too
# deep for the engine's writer: the engine survives running out of C stack
# by a SIGSEGV handler of its own, and AddressSanitizer takes that signal.
not_here='InstalledPackage|DebianPackage|StaticBuild|Subproject|WalksTwoMillion|MoreThanAMillion|ManyMixedCalls|SoakTest|TooDeepToWrite'
# Where the engine itself loses memory that the library never held: its
# qcompile/1 (a plain swipl process loses 36 KB in 20 blocks compiling one
# small file, under valgrind), atoms collected while it shuts down, and an
# engine query left open by a host when the runtime goes, and the reader's
# 32 KB buffer, which PL_put_term_from_chars grows for some texts of the
# fact_text corpus and the engine does not free at shut-down (once per
# process: the soak test's refused texts leave memory flat), and the
# engine's loading of the time limit's messages on a thread whose engine is
# then destroyed (seen once, in a run on two busy cores). These run with
# every memory error checked but no leak check.
engine_leaks='ExampleTest|FuzzCorpusTest.fact_text|FuzzCorpusTest.file_name|NothingWorksWithoutARuntime|EngineShutDownTest|ConsultsACompiledFileIntoTheNamedModule|Package(d[A-Za-z]*|Identity|Fidelity|FileName|Input|Compilation|Concurrency|Limit)Test|Utf8Test.Packages|StressTest|GoalLimitsTest.ALimitSetBeforeTheThreadHasAnEngine'
(
  cd "$asan"
  export PROLOG_EMBED_STRESS_SECONDS=10 PROLOG_EMBED_EXIT_RUNS=4
  ctest --output-on-failure --parallel "$jobs" --timeout 600 -E "$not_here|$engine_leaks"
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "$jobs" --timeout 600 \
    -R "$engine_leaks" -E "$not_here"
)

echo "== valgrind memcheck of a subset"
build="$root/build"
memcheck() {
  valgrind -q --error-exitcode=1 --leak-check=no "$@" >/dev/null
}
# The term too deep for the engine's writer takes half a minute under
# valgrind; the regular run has it.
memcheck "$build/tests/query/query_test" --gtest_filter='QueryHardening*:QueryTest.*:TermsTest.*:-*TooDeepToWrite*'
memcheck "$build/tests/interpreter/interpreter_test" \
  --gtest_filter='InterpreterTest.*:HostileInputTest.*:-*Million*:-*TwoMillion*'
memcheck "$build/tests/bridge/messages/error_reporting_test" --gtest_filter='-*Million*'
memcheck "$build/tests/package/packaged_programs_test"
memcheck "$build/tests/text/text_test"
echo "memcheck: no errors"

echo "== fuzz targets, ${FUZZ_SECONDS:-30} s each"
fuzz="$root/build-fuzz"
cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPROLOG_EMBED_BUILD_FUZZERS=ON -DPROLOG_EMBED_BUILD_TESTS=OFF -DPROLOG_EMBED_BUILD_EXAMPLES=OFF \
  -DPROLOG_EMBED_BUILD_DOCS=OFF -DPROLOG_EMBED_INSTALL=OFF -DPROLOG_EMBED_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$fuzz" --parallel "$jobs"
rm -rf "$fuzz/fuzz-work"
status=0
set -- list_text escape package_reader saved_state_probe fact_text query_goal file_name
while [ $# -gt 0 ]; do
  first=$1
  shift
  second=${1:-}
  [ $# -gt 0 ] && shift
  "$root/fuzz/run-fuzzers.sh" "$fuzz" "${FUZZ_SECONDS:-30}" "$first" >"$fuzz/fuzz-$first.log" 2>&1 &
  first_pid=$!
  if [ -n "$second" ]; then
    "$root/fuzz/run-fuzzers.sh" "$fuzz" "${FUZZ_SECONDS:-30}" "$second" >"$fuzz/fuzz-$second.log" 2>&1 \
      || { status=1; tail -40 "$fuzz/fuzz-$second.log"; }
  fi
  wait "$first_pid" || { status=1; tail -40 "$fuzz/fuzz-$first.log"; }
done
for log in "$fuzz"/fuzz-*.log; do
  target=$(basename "$log" .log)
  runs=$(sed -n 's/^stat::number_of_executed_units: //p' "$log" | tail -1)
  echo "${target#fuzz-}: ${runs:-?} inputs"
done
exit $status
