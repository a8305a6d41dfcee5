#!/bin/sh
# Runs fuzz targets one after another for SECONDS each, from their seed
# corpus, keeping what they learn in BUILD_DIR/fuzz-work/TARGET and any
# crash, leak or timeout input in BUILD_DIR/fuzz-work/artifacts-TARGET/.
#
#   fuzz/run-fuzzers.sh BUILD_DIR SECONDS [TARGET...]
#
# TARGET is a name such as list_text (the executable list_text_fuzzer);
# without one, every target runs. Extra libFuzzer options can be given in
# FUZZ_OPTIONS. Exits non-zero when a target stopped on a finding.
set -eu
if [ $# -lt 2 ]; then
  echo "usage: $0 BUILD_DIR SECONDS [TARGET...]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
seconds=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || set -- list_text escape package_reader compiled_form saved_state_probe fact_text query_goal goal_names file_name

# Whether libFuzzer checks each input for leaks. The targets that reach
# the engine (fact_text, query_goal, goal_names, file_name) make atoms, predicates,
# modules and files of every name and read texts of every length, and the
# engine grows tables and buffers of its own for them, now and then, in
# blocks that LeakSanitizer cannot trace while the process runs: each such
# growth would stop the run as a leak. Their leaks are left to the
# sanitizer build of the test suite, which checks at exit
# (scripts/run-hardening.sh).
leak_checks() {
  case "$1" in
    fact_text | file_name | query_goal | goal_names) echo 0 ;;
    *) echo 1 ;;
  esac
}

# The file_name target compiles: its compiler program is the build's.
export PROLOG_EMBED_COMPILER="${PROLOG_EMBED_COMPILER:-$build/src/prolog-embed/prolog-embed-compiler}"

failed=""
for target in "$@"; do
  work="$build/fuzz-work/$target"
  artifacts="$build/fuzz-work/artifacts-$target"
  mkdir -p "$work" "$artifacts"
  echo "== $target: $seconds s"
  # shellcheck disable=SC2086
  leaks=$(leak_checks "$target")
  if ! ASAN_OPTIONS="detect_leaks=$leaks${ASAN_OPTIONS:+:$ASAN_OPTIONS}" \
      "$build/fuzz/${target}_fuzzer" "$work" "$here/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" -detect_leaks="$leaks" ${FUZZ_OPTIONS:-}; then
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "stopped on a finding:$failed" >&2
  exit 1
fi
