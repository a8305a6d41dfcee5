#!/bin/sh
# Installs the built library the way a host developer gets it and builds the
# tiny host against it through find_package and through pkg-config.
#   package_test.sh install|deb BUILD_DIR WORK_DIR shared|static
# install: `cmake --install` into a scratch prefix.
# deb:     makes the Debian package from the build tree, checks its control
#          data and contents, and unpacks it into a scratch root.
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

cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/cpack" > "$work/cpack.log"
deb=$(ls "$work"/cpack/prolog-embed_*.deb)

echo "== control"
dpkg-deb -f "$deb" Package Version Depends
# Every dependency must be satisfied here, where only the packages of
# scripts/dependencies.txt were installed for the library; the host builds
# below show they are enough.
printf 'Source: prolog-embed\n' > "$work/control"
dpkg-checkbuilddeps -d "$(dpkg-deb -f "$deb" Depends)" "$work/control"
# The names alone, one a line.
names=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | awk '{ print $1 }')
# What the shared library loads, as dpkg-shlibdeps names it; a static
# library's hosts load it through the development packages' libraries.
loaded="libswipl9 libstdc++6"
[ "$kind" = static ] && loaded=""
for package in swi-prolog-core swi-prolog-core-packages libboost-filesystem-dev \
               zlib1g-dev pkg-config $loaded; do
  echo "$names" | grep -qxF "$package" || { echo "Depends lacks $package"; exit 1; }
done

echo "== contents"
root="$work/root"
dpkg-deb -x "$deb" "$root"
library=lib/libprolog_embed.so.1
[ "$kind" = static ] && library=lib/libprolog_embed.a
# The reference, when the build made it (it needs doxygen).
reference=""
[ -f "$build_dir/docs/html/index.html" ] && reference=share/doc/prolog-embed/html/index.html
for file in include/prolog/prolog.h include/prolog/version.h "$library" \
            lib/cmake/PrologEmbed/PrologEmbedConfig.cmake lib/pkgconfig/prolog-embed.pc \
            share/prolog-embed/default.state share/doc/prolog-embed/LICENSE $reference; do
  [ -e "$root/usr/$file" ] || { echo "the package lacks /usr/$file"; exit 1; }
done
grep -qx 'prefix=/usr' "$root/usr/lib/pkgconfig/prolog-embed.pc" \
  || { echo "prolog-embed.pc does not name /usr"; exit 1; }

exec "$(dirname "$0")/build_hosts.sh" "$root/usr" "$work" "$kind"
