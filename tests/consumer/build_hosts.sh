#!/bin/sh
# Builds the tiny host against the library installed under PREFIX twice,
# through CMake's find_package and through pkg-config, runs both, and checks
# that both name the same, normalised default state under PREFIX. Where a
# static library lies beside the shared one, a third host links it through
# find_package.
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

check_host() {  # check_host NAME BINARY static|shared
  # A host that links the static library has no library file beside which
  # to find the compiler program: it is named.
  if [ "$3" = static ]; then
    result=$(PROLOG_EMBED_COMPILER="$libdir/prolog-embed/prolog-embed-compiler" "$2")
  else
    result=$("$2")
  fi
  [ "$result" = "ok" ] || { echo "$1 host: $result"; exit 1; }
  if [ "$3" = static ] && ldd "$2" | grep -q libprolog_embed; then
    echo "$1 host loads a shared libprolog_embed"; exit 1
  fi
}

find_package_host() {  # find_package_host NAME TARGET static|shared
  cmake -S "$source_dir/host_project" -B "$work/$1" -DHOST_LIBRARY="$2" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_RPATH="$libdir" > "$work/$1.log"
  cmake --build "$work/$1" >> "$work/$1.log"
  for file in default_state.txt default_state_property.txt; do
    state=$(cat "$work/$1/$file")
    [ "$state" = "$expected_state" ] || { echo "$1 $file: $state"; exit 1; }
  done
  check_host "$1" "$work/$1/host" "$3"
}

echo "== find_package"
find_package_host find_package PrologEmbed::prolog_embed "$kind"
if [ "$kind" = shared ] && [ -f "$libdir/libprolog_embed.a" ]; then
  echo "== find_package, the static library beside the shared one"
  find_package_host find_package_static PrologEmbed::prolog_embed_static static
fi

echo "== pkg-config"
static=""
[ "$kind" = static ] && static=--static
export PKG_CONFIG_PATH="$libdir/pkgconfig"
# pkg-config relocates a tree from where the file lies only when that is
# PREFIX/lib/pkgconfig; the multiarch directory of the Debian packages is
# relocated by naming the prefix.
relocate=--define-prefix
[ "$libdir" = "$prefix/lib" ] || relocate=--define-variable=prefix="$prefix"
state=$(pkg-config "$relocate" --variable=default_state prolog-embed)
[ "$state" = "$expected_state" ] || { echo "pkg-config default_state: $state"; exit 1; }
# shellcheck disable=SC2046
c++ -std=c++17 -Wall -Wextra -Werror -DHOST_DEFAULT_STATE="\"$state\"" \
  -o "$work/host-pkg-config" "$source_dir/host.cpp" \
  $(pkg-config "$relocate" $static --cflags --libs prolog-embed) -Wl,-rpath,"$libdir"
check_host pkg-config "$work/host-pkg-config" "$kind"
echo "both hosts built and ran"
