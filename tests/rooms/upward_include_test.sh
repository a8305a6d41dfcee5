#!/bin/sh
# Copies the library's sources to a scratch tree, builds one low room there
# as it is, then again with a deliberate include of a room above it, and
# expects that second build to fail on the include: the rooms' layering is
# enforced by the build, not only by convention.
#   upward_include_test.sh SOURCE_DIR WORK_DIR
set -eu
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
copy="$work/tree"
mkdir "$copy"
for part in CMakeLists.txt cmake docs include src environment environment.pl scripts; do
  cp -R "$source/$part" "$copy/"
done
configure() {
  cmake -S "$copy" -B "$work/build" -DPROLOG_EMBED_BUILD_TESTS=OFF -DPROLOG_EMBED_BUILD_EXAMPLES=OFF \
    -DPROLOG_EMBED_BUILD_DOCS=OFF -DPROLOG_EMBED_BUILD_BENCHMARKS=OFF -DPROLOG_EMBED_INSTALL=OFF \
    > "$work/configure.log" 2>&1 || { echo "the copy does not configure:"; cat "$work/configure.log"; exit 1; }
}
room=prolog_embed_room_bridge_handles
lower="$copy/src/bridge/handles/frame_guard.cpp"

configure
cmake --build "$work/build" --target "$room" > "$work/plain.log" 2>&1 \
  || { echo "the room does not build as it is:"; cat "$work/plain.log"; exit 1; }

# A room above (the query room) included from the handles room.
printf '#include "query/query_impl.h"\n' >> "$lower"
if cmake --build "$work/build" --target "$room" > "$work/upward.log" 2>&1; then
  echo "an include of a room above built"; exit 1
fi
grep -q 'query/query_impl.h' "$work/upward.log" \
  || { echo "the build failed, but not on the include:"; cat "$work/upward.log"; exit 1; }
echo "the include that runs back up failed the build"
