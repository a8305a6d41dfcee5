#!/bin/sh
# Builds the library and runs the example host program on the default
# environment. Installs missing dependencies first.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-dependencies.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel "$(nproc)" --target host_example
"$build/examples/host_example"
