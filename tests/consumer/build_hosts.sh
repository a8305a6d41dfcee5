#!/bin/sh
# Builds the tiny host against the library installed under PREFIX twice,
# through CMake's find_package and through pkg-config, runs both, and checks
# that both name the same, normalised default state under PREFIX.
#   build_hosts.sh PREFIX WORK_DIR [static]
# With "static" the library is a static one: pkg-config is asked for the
# static link line, and the hosts must not load a shared prolog-embed.
set -eu
prefix=$1
work=$2
kind=${3:-shared}
source_dir=$(cd "$(dirname "$0")" && pwd)
pc=$(find "$prefix" -name prolog-embed.pc -path '*/pkgconfig/*')
libdir=$(dirname "$(dirname "$pc")")
expected_state="$prefix/share/prolog-embed/default.state"

check_host() {  # check_host NAME BINARY
  result=$("$2")
  [ "$result" = "ok" ] || { echo "$1 host: $result"; exit 1; }
  if [ "$kind" = static ] && ldd "$2" | grep -q libprolog_embed; then
    echo "$1 host loads a shared libprolog_embed"; exit 1
  fi
}

echo "== find_package"
cmake -S "$source_dir/host_project" -B "$work/find_package" \
  -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$libdir" > "$work/find_package.log"
cmake --build "$work/find_package" >> "$work/find_package.log"
for file in default_state.txt default_state_property.txt; do
  state=$(cat "$work/find_package/$file")
  [ "$state" = "$expected_state" ] || { echo "find_package $file: $state"; exit 1; }
done
check_host find_package "$work/find_package/host"

echo "== pkg-config"
static=""
[ "$kind" = static ] && static=--static
export PKG_CONFIG_PATH="$libdir/pkgconfig"
state=$(pkg-config --define-prefix --variable=default_state prolog-embed)
[ "$state" = "$expected_state" ] || { echo "pkg-config default_state: $state"; exit 1; }
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -DHOST_DEFAULT_STATE="\"$state\"" \
  -o "$work/host-pkg-config" "$source_dir/host.cpp" \
  $(pkg-config --define-prefix $static --cflags --libs prolog-embed) -Wl,-rpath,"$libdir"
check_host pkg-config "$work/host-pkg-config"
echo "both hosts built and ran"
