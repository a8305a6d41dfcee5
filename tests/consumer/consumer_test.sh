#!/bin/sh
# Installs the built library into a scratch prefix and builds a tiny host
# against it twice: through CMake's find_package and through pkg-config.
#   consumer_test.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -eu
source_dir=$1
build_dir=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" > "$work/install.log"

echo "== find_package"
cmake -S "$source_dir/tests/consumer/find_package" -B "$work/find_package" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$prefix/lib" > "$work/configure.log"
cmake --build "$work/find_package" > "$work/build.log"
state=$(cat "$work/find_package/default_state.txt")
result=$("$work/find_package/host" "$state")
[ "$result" = "ok" ] || { echo "find_package host: $result"; exit 1; }

echo "== pkg-config"
export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
state=$(pkg-config --variable=default_state prolog-embed)
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -o "$work/host-pkg-config" "$source_dir/tests/consumer/host.cpp" \
  $(pkg-config --cflags --libs prolog-embed) -Wl,-rpath,"$prefix/lib"
result=$("$work/host-pkg-config" "$state")
[ "$result" = "ok" ] || { echo "pkg-config host: $result"; exit 1; }
echo "both hosts built and ran"
