#!/bin/sh
# Adds the sources to a parent project with add_subdirectory, with
# GoogleTest, Google Benchmark and doxygen hidden from it, builds the tiny
# host there and runs it on the default state that the parent learnt from
# PROLOG_EMBED_DEFAULT_STATE.
#   subproject_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cmake -S "$source_dir/tests/consumer/host_project" -B "$work/parent" \
  -DPROLOG_EMBED_SOURCE_DIR="$source_dir" \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON > "$work/configure.log"
cmake --build "$work/parent" --parallel "$(nproc)" > "$work/build.log"
state=$(cat "$work/parent/default_state.txt")
[ "$state" = "$(cat "$work/parent/default_state_property.txt")" ] \
  || { echo "the target property names another state than $state"; exit 1; }
[ -f "$state" ] || { echo "no default state at $state"; exit 1; }
if grep -q "BUILD_SHARED_LIBS\|PROLOG_EMBED_BUILD_TESTS:BOOL=ON" "$work/parent/CMakeCache.txt"; then
  echo "the subproject left BUILD_SHARED_LIBS or tests switched on in the parent's cache"; exit 1
fi
# Nor does it install anything into the parent's install tree.
cmake --install "$work/parent" --prefix "$work/installed" > "$work/install.log"
if [ -d "$work/installed" ] && [ -n "$(find "$work/installed" -type f)" ]; then
  echo "the subproject installed files:"; find "$work/installed" -type f; exit 1
fi
result=$("$work/parent/host")
[ "$result" = "ok" ] || { echo "host: $result"; exit 1; }
echo "the parent project built and ran the host"
