#!/bin/sh
# The hardening checks of CI, run after the regular suite by run-tests.sh:
#
#  1. the whole test suite built with AddressSanitizer and
#     UndefinedBehaviorSanitizer (build-asan) and run;
#  2. a valgrind memcheck run of the regular build's tests labelled
#     memcheck (build);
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
# The tests choose how they run here by their CTest labels
# (tests/CMakeLists.txt, CONTRIBUTING.md): those labelled no_sanitizer are
# left out, those labelled engine_leaks, where the engine itself loses
# memory the library never held, run with every memory error checked but
# without the leak check.
(
  cd "$asan"
  export PROLOG_EMBED_STRESS_SECONDS=10 PROLOG_EMBED_EXIT_RUNS=4
  ctest --output-on-failure --parallel "$jobs" --timeout 600 -LE '^(no_sanitizer|engine_leaks)$'
  ASAN_OPTIONS=detect_leaks=0 ctest --output-on-failure --parallel "$jobs" --timeout 600 \
    -L '^engine_leaks$' -LE '^no_sanitizer$'
)

echo "== valgrind memcheck of the tests labelled memcheck"
cmake -DBUILD_DIR="$root/build" -P "$root/scripts/memcheck.cmake"

echo "== fuzz targets, ${FUZZ_SECONDS:-30} s each"
fuzz="$root/build-fuzz"
cmake -S "$root" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPROLOG_EMBED_BUILD_FUZZERS=ON -DPROLOG_EMBED_BUILD_TESTS=OFF -DPROLOG_EMBED_BUILD_EXAMPLES=OFF \
  -DPROLOG_EMBED_BUILD_DOCS=OFF -DPROLOG_EMBED_INSTALL=OFF -DPROLOG_EMBED_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$fuzz" --parallel "$jobs"
rm -rf "$fuzz/fuzz-work"
status=0
set -- list_text escape package_reader compiled_form saved_state_probe fact_text query_goal file_name goal_names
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
