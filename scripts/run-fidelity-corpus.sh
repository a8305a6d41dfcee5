#!/bin/sh
# Runs SWI-Prolog's own test suite (Debian's swi-prolog-test) through the
# library both ways and prints the test files whose results differ: each
# test file S is loaded into module t with the engine's consult/1 of the
# source, and through CInterpreter::qcompile and CInterpreter::consult of
# its package, once with the compile and the load in separate processes
# and once in one process; every plunit unit is then run and the outcome of
# each test (passed, failed with its reason, blocked) compared with the
# direct load's. Every load runs in a host process of its own
# (tests/package/corpus/corpus_host), whose working directory is a fresh
# empty one.
#
#   scripts/run-fidelity-corpus.sh [OPTION...] [FILE...]
#
# FILEs are test files under the corpus directory (core/test_qcall.pl);
# without any, every test file that defines a plunit unit. Options:
#
#   --build DIR     the build tree with corpus_host (default: build)
#   --host FILE     the corpus host (default: in the build tree)
#   --state FILE    the saved state (default: the build tree's default state)
#   --corpus DIR    the test files (default: /usr/lib/swi-prolog/test/Tests,
#                   installed with swi-prolog-test when it is missing)
#   --jobs N        test files at a time (default: the cores, at most 8)
#   --timeout S     seconds for each host process (default: 300)
#   --work DIR      where the copy of the corpus and every result is kept,
#                   emptied first (default: fidelity-corpus in the build tree)
#   --files FILE    the test files to run, one a line ("#" starts a comment
#                   line), in place of FILEs
#   --expect FILE   the differences expected, one a line: "one FILE" or
#                   "separate FILE"; then the exit status is 0 only when
#                   exactly those of the files run differ
#
# Without --expect the exit status is 0 when no file differs. A file whose
# direct loads disagree among themselves (a test that depends on timing,
# say) is loaded directly once more when the package differs, and counts
# as differing only when the package's results match neither direct run.
set -eu

if [ "${1:-}" = --one-file ]; then
  # Worker: one test file, every way; called by the main part below with
  # the settings in the environment.
  rel=$2
  job="$CORPUS_WORK/jobs/$(printf '%s' "$rel" | tr '/' '_')"
  source="$CORPUS_WORK/tree/${rel%.pl}.p"
  mkdir -p "$job"

  # host NAME STEPS: runs one host process; its results go to $job/NAME.
  host() {
    rm -rf "$job/run"
    mkdir "$job/run"
    status=0
    timeout "$CORPUS_TIMEOUT" "$CORPUS_HOST" "$CORPUS_STATE" "$job/run" "$CORPUS_UNITS" \
      "$job/$1" "$2" "$source" >"$job/$1.log" 2>&1 || status=$?
    touch "$job/$1"
    case $status in
      0) ;;
      124) echo "host: timed out" >>"$job/$1" ;;
      *) echo "host: exit status $status" >>"$job/$1" ;;
    esac
  }

  # The results as compared: a load step's outcome without its message
  # (the file names in it differ), every compile step that did not succeed,
  # and the tests as they are.
  comparable() {
    sed -e 's/^step \(source\|package\): \([a-z]*\).*/load: \2/' \
        -e '/^step compile: true$/d' -e 's/^step compile: \([a-z]*\).*/compile: \1/' "$1"
  }

  same_as_direct() {
    comparable "$job/$1" >"$job/$1.cmp"
    for direct in "$job"/direct*.cmp; do
      cmp -s "$direct" "$job/$1.cmp" && return 0
    done
    return 1
  }

  started=$(date +%s)
  host direct source
  comparable "$job/direct" >"$job/direct.cmp"
  host compiled compile
  host separate package
  cat "$job/compiled" "$job/separate" >"$job/separate.all"
  host one compile+package
  verdict=""
  for mode in separate.all one; do
    if ! same_as_direct "$mode"; then
      if [ ! -e "$job/direct2.cmp" ]; then
        host direct2 source
        comparable "$job/direct2" >"$job/direct2.cmp"
        cmp -s "$job/direct.cmp" "$job/direct2.cmp" || verdict="$verdict unstable"
      fi
      same_as_direct "$mode" || verdict="$verdict ${mode%.all}"
    fi
  done
  echo "$rel$verdict" >"$job/verdict"
  echo $(($(date +%s) - started)) >"$job/seconds"
  exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
corpus=/usr/lib/swi-prolog/test/Tests
jobs=$(nproc)
[ "$jobs" -gt 8 ] && jobs=8
timeout_seconds=300
work=""
expect=""
list=""
host_program=""
state=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build=$(cd "$2" && pwd); shift 2 ;;
    --corpus) corpus=$2; shift 2 ;;
    --host) host_program=$2; shift 2 ;;
    --state) state=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --timeout) timeout_seconds=$2; shift 2 ;;
    --work) work=$2; shift 2 ;;
    --expect) expect=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --files) list=$(cd "$(dirname "$2")" && pwd)/$(basename "$2"); shift 2 ;;
    --) shift; break ;;
    -*) echo "unknown option $1 (see the head of $0)" >&2; exit 2 ;;
    *) break ;;
  esac
done

if [ "$corpus" = /usr/lib/swi-prolog/test/Tests ]; then
  "$root/scripts/install-dependencies.sh" swi-prolog-test
fi
[ -n "$host_program" ] || host_program="$build/tests/package/corpus/corpus_host"
[ -n "$state" ] || state="$build/default.state"
for needed in "$corpus" "$host_program" "$state"; do
  if [ ! -e "$needed" ]; then
    echo "$needed is missing (build the tests first)" >&2
    exit 2
  fi
done

[ -n "$work" ] || work="$build/fidelity-corpus"
rm -rf "$work"
mkdir -p "$work"
work=$(cd "$work" && pwd)

# The library compiles the source S.p of any name it is given, so every
# test file gets a copy of that name beside it, in a copy of the corpus.
cp -R "$corpus" "$work/tree"
cd "$work/tree"
if [ -n "$list" ]; then
  grep -v '^#' "$list" | grep . >"$work/files"
  : >"$work/not-runnable"
elif [ $# -eq 0 ]; then
  find . -name 'test_*.pl' | sed 's|^\./||' | LC_ALL=C sort >"$work/all"
  : >"$work/files"
  : >"$work/not-runnable"
  while read -r rel; do
    if grep -q '^:- *begin_tests(' "$rel"; then
      echo "$rel" >>"$work/files"
    else
      echo "$rel" >>"$work/not-runnable"
    fi
  done <"$work/all"
else
  printf '%s\n' "$@" >"$work/files"
  : >"$work/not-runnable"
fi
while read -r rel; do
  [ -f "$rel" ] || { echo "no test file $rel in $corpus" >&2; exit 2; }
  cp "$rel" "${rel%.pl}.p"
done <"$work/files"
cd "$work"

export CORPUS_WORK="$work" CORPUS_HOST="$host_program" CORPUS_STATE="$state" \
  CORPUS_UNITS="$root/tests/package/corpus/units.pl" CORPUS_TIMEOUT="$timeout_seconds"
# The engine's own suite runs in this time zone (test.pl: library(date)).
export TZ=CET
began=$(date +%s)
xargs -P "$jobs" -n 1 sh "$root/scripts/run-fidelity-corpus.sh" --one-file <"$work/files"
seconds=$(($(date +%s) - began))

: >"$work/found"
while read -r rel; do
  set -- $(cat "$work/jobs/$(printf '%s' "$rel" | tr '/' '_')/verdict")
  shift
  for word in "$@"; do
    case $word in
      unstable) echo "unstable when loaded directly: $rel" ;;
      one) echo "one $rel" >>"$work/found"; echo "differs with compile and load in one process: $rel" ;;
      separate) echo "separate $rel" >>"$work/found"; echo "differs with compile and load in separate processes: $rel" ;;
    esac
  done
done <"$work/files"

total=$(wc -l <"$work/files")
one=$(grep -c '^one ' "$work/found" || true)
separate=$(grep -c '^separate ' "$work/found" || true)
echo "$total files: $one differ with compile and load in one process, $separate in separate processes ($seconds s, $jobs at a time)"
if [ -s "$work/not-runnable" ]; then
  echo "not run, defining no plunit unit (script tests, run by their exported predicate):" \
    "$(tr '\n' ' ' <"$work/not-runnable")"
fi
echo "results of each file, with its hosts' output: $work/jobs"

if [ -n "$expect" ]; then
  LC_ALL=C sort "$work/found" >"$work/found.sorted"
  # Only the expected differences of the files that ran count.
  grep -v '^#' "$expect" | grep . | while read -r mode rel; do
    grep -qxF "$rel" "$work/files" && echo "$mode $rel"
  done | LC_ALL=C sort >"$work/expected.sorted" || true
  status=0
  for line in $(LC_ALL=C comm -13 "$work/expected.sorted" "$work/found.sorted" | tr ' ' '='); do
    echo "unexpected difference: ${line#*=} (${line%%=*})"
    status=1
  done
  for line in $(LC_ALL=C comm -23 "$work/expected.sorted" "$work/found.sorted" | tr ' ' '='); do
    echo "no longer differs, remove it from $expect: ${line#*=} (${line%%=*})"
    status=1
  done
  exit $status
fi
[ "$one" -eq 0 ] && [ "$separate" -eq 0 ]
