#!/bin/sh
# Installs the Debian packages of scripts/dependencies.txt that are missing,
# or those named as arguments, with apt-get, as root or through sudo. Does
# nothing when all are there.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
missing=""
[ $# -gt 0 ] || set -- $(grep -v '^#' "$here/dependencies.txt")
for package in "$@"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $package"
  fi
done
[ -z "$missing" ] && exit 0
echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
else
  echo "The packages$missing are missing, and installing them needs root or sudo." >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
$as_root apt-get update -q
# shellcheck disable=SC2086
$as_root apt-get install -y -q --no-install-recommends $missing
