#!/bin/sh
# Installs the built library the way a host developer gets it and builds the
# tiny host against it through find_package and through pkg-config.
#   package_test.sh install|deb|dpkg BUILD_DIR WORK_DIR shared|static
# install: `cmake --install` into a scratch prefix.
# deb:     makes the Debian packages from the build tree, checks their
#          control data and contents, and unpacks both into a scratch root.
# dpkg:    makes them and installs both with dpkg into a throwaway root of
#          its own, whose package database starts as a copy of this
#          machine's, so that dpkg checks every dependency; the machine's
#          own database is left as it was. Exits 77 (skipped) where dpkg
#          cannot do that: it needs root to install into another root.
set -eu
mode=$1
build_dir=$2
work=$3
kind=$4
rm -rf "$work"
mkdir -p "$work"

if [ "$mode" = install ]; then
  cmake --install "$build_dir" --prefix "$work/prefix" > "$work/install.log"
  exec "$(dirname "$0")/build_hosts.sh" "$work/prefix" "$work" "$kind"
fi
if [ "$mode" = dpkg ] && [ "$(id -u)" -ne 0 ]; then
  echo "dpkg installs into another root only as root"
  exit 77
fi

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/cpack" > "$work/cpack.log" 2>&1 \
  || { echo "cpack failed:"; tail -40 "$work/cpack.log"; exit 1; }
runtime=$(ls "$work"/cpack/libprolog-embed[0-9]*_*.deb)
development=$(ls "$work"/cpack/libprolog-embed-dev_*.deb)
runtime_package=$(dpkg-deb -f "$runtime" Package)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
root="$work/root"

if [ "$mode" = dpkg ]; then
  admin="$root/var/lib/dpkg"
  mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
  cp /var/lib/dpkg/status "$admin/status"
  touch "$admin/available"
  # What the machine's own database says of the packages; other packages
  # may come and go meanwhile, as others use the machine.
  machine_status() {
    dpkg-query --show --showformat='${Status} ${Version}\n' "$runtime_package" libprolog-embed-dev 2>&1 || true
  }
  before=$(machine_status)
  dpkg --root="$root" --log="$work/dpkg.log" --install "$runtime" "$development" \
    > "$work/dpkg-install.log" 2>&1 || { echo "dpkg failed:"; tail -40 "$work/dpkg-install.log"; exit 1; }
  for package in "$runtime_package" libprolog-embed-dev; do
    dpkg --root="$root" --status "$package" | grep -qx 'Status: install ok installed' \
      || { echo "dpkg did not install $package"; cat "$work/dpkg-install.log"; exit 1; }
  done
  [ "$(machine_status)" = "$before" ] || { echo "the machine's package database changed"; exit 1; }
  exec "$(dirname "$0")/build_hosts.sh" "$root/usr" "$work" "$kind"
fi

echo "== control"
dpkg-deb -f "$runtime" Package Version Depends
dpkg-deb -f "$development" Package Version Depends
names() { dpkg-deb -f "$1" Depends | tr ',' '\n' | awk '{ print $1 }'; }
# The run-time package depends on run-time packages only.
if names "$runtime" | grep -E -- '-dev$|^pkg-config$'; then
  echo "the run-time package depends on development packages"; exit 1
fi
# What the shared library loads, as dpkg-shlibdeps names it; a static
# library's hosts load it through the development packages' libraries.
loaded="libswipl9 libstdc++6"
[ "$kind" = static ] && loaded=""
for package in swi-prolog-core-packages $loaded; do
  names "$runtime" | grep -qxF "$package" || { echo "the run-time package lacks $package"; exit 1; }
done
for package in "$runtime_package" swi-prolog-core swi-prolog-core-packages libboost-filesystem-dev \
               zlib1g-dev pkg-config; do
  names "$development" | grep -qxF "$package" || { echo "the development package lacks $package"; exit 1; }
done
# Every other dependency must be satisfied here, where only the packages
# of scripts/dependencies.txt were installed for the library; the host
# builds below show they are enough.
printf 'Source: prolog-embed\n' > "$work/control"
others=$(dpkg-deb -f "$development" Depends | tr ',' '\n' | grep -v "^ *$runtime_package " | paste -sd, -)
dpkg-checkbuilddeps -d "$(dpkg-deb -f "$runtime" Depends), $others" "$work/control"
# A library in the multiarch directory gets the ldconfig trigger, not a script.
if [ "$kind" = shared ]; then
  dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' \
    || { echo "the run-time package has no ldconfig trigger"; exit 1; }
  if dpkg-deb --ctrl-tarfile "$runtime" | tar -t | grep -E 'post(inst|rm)$'; then
    echo "the run-time package has maintainer scripts"; exit 1
  fi
fi

echo "== contents"
contents() { dpkg-deb -c "$1" | awk '{ print $6 }' | sed 's|^\./|/|'; }
expect() {  # expect DEB yes|no FILE...
  deb=$1 wanted=$2
  shift 2
  list=$(contents "$deb")
  for file in "$@"; do
    if echo "$list" | grep -qxF "$file"; then
      [ "$wanted" = yes ] || { echo "$(basename "$deb") holds $file"; exit 1; }
    else
      [ "$wanted" = no ] || { echo "$(basename "$deb") lacks $file"; exit 1; }
    fi
  done
}
lib="/usr/lib/$multiarch"
expect "$runtime" yes /usr/share/prolog-embed/default.state "/usr/share/doc/$runtime_package/copyright" \
  "$lib/prolog-embed/prolog-embed-compiler"
expect "$runtime" no /usr/include/prolog/prolog.h "$lib/libprolog_embed.so" "$lib/libprolog_embed.a"
expect "$development" yes /usr/include/prolog/prolog.h /usr/include/prolog/version.h \
  "$lib/libprolog_embed.a" "$lib/cmake/PrologEmbed/PrologEmbedConfig.cmake" \
  "$lib/pkgconfig/prolog-embed.pc" /usr/share/prolog-embed/environment.pl \
  /usr/share/doc/libprolog-embed-dev/copyright
expect "$development" no /usr/share/prolog-embed/default.state
if [ "$kind" = shared ]; then
  expect "$runtime" yes "$lib/libprolog_embed.so.1"
  expect "$development" yes "$lib/libprolog_embed.so"
fi
# The reference, when the build made it (it needs doxygen).
if [ -f "$build_dir/docs/html/index.html" ]; then
  expect "$development" yes /usr/share/doc/libprolog-embed-dev/html/index.html
fi
dpkg-deb -x "$runtime" "$root"
dpkg-deb -x "$development" "$root"
grep -qx 'prefix=/usr' "$root$lib/pkgconfig/prolog-embed.pc" \
  || { echo "prolog-embed.pc does not name /usr"; exit 1; }
grep -q '^License: BSD-2-Clause' "$root/usr/share/doc/$runtime_package/copyright" \
  || { echo "the copyright file names no licence"; exit 1; }

exec "$(dirname "$0")/build_hosts.sh" "$root/usr" "$work" "$kind"
