#!/bin/sh
# Builds the library static (BUILD_SHARED_LIBS=OFF) on its own, installs it
# into a scratch prefix and builds the tiny host against it through
# find_package and through pkg-config, which must bring the library's
# dependencies to the host's link line.
#   static_build_test.sh SOURCE_DIR WORK_DIR
set -eu
source_dir=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
# Unoptimised, to keep the extra build short.
cmake -S "$source_dir" -B "$work/build" -DBUILD_SHARED_LIBS=OFF \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 \
  -DPROLOG_EMBED_BUILD_TESTS=OFF -DPROLOG_EMBED_BUILD_EXAMPLES=OFF \
  -DPROLOG_EMBED_BUILD_DOCS=OFF -DPROLOG_EMBED_BUILD_BENCHMARKS=OFF > "$work/configure.log"
cmake --build "$work/build" --parallel "$(nproc)" > "$work/build.log"
cmake --install "$work/build" --prefix "$work/prefix" > "$work/install.log"
[ -f "$work/prefix/lib/libprolog_embed.a" ] || { echo "no static library installed"; exit 1; }
exec "$(dirname "$0")/build_hosts.sh" "$work/prefix" "$work" static
