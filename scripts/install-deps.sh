#!/bin/sh
# Installs the Debian packages velkarn builds and tests with, and nothing
# when they are all present already.  Runs apt-get as root, or through sudo.
set -eu

packages="build-essential cmake pkg-config libsdl1.2-dev libgtest-dev libpng-dev sdcc xvfb"
# Extra groups: "bench" for the measurements of `make bench`.
for group in "$@"; do
    case $group in
        bench) packages="$packages valgrind time" ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" \
        || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "velkarn: installing$missing" >&2
if [ "$(id -u)" -eq 0 ]; then
    sudo=""
else
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
# shellcheck disable=SC2086
$sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
