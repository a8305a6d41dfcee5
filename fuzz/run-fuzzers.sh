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
[ $# -gt 0 ] || set -- list_text escape package_reader saved_state_probe fact_text

failed=""
for target in "$@"; do
  work="$build/fuzz-work/$target"
  artifacts="$build/fuzz-work/artifacts-$target"
  mkdir -p "$work" "$artifacts"
  echo "== $target: $seconds s"
  # shellcheck disable=SC2086
  if ! "$build/fuzz/${target}_fuzzer" "$work" "$here/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$artifacts/" ${FUZZ_OPTIONS:-}; then
    failed="$failed $target"
  fi
done
if [ -n "$failed" ]; then
  echo "stopped on a finding:$failed" >&2
  exit 1
fi
