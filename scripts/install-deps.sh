#!/bin/sh
# Installs the Debian packages velkarn builds and tests with, and nothing
# when they are all present already.  Extra groups: "bench" for the
# measurements of `make bench`.
set -eu

packages="build-essential cmake pkg-config libsdl1.2-dev libgtest-dev libpng-dev zlib1g-dev sdcc xvfb"
for group in "$@"; do
    case $group in
        bench) packages="$packages valgrind time" ;;
        *) echo "install-deps: unknown group '$group'" >&2; exit 2 ;;
    esac
done
# shellcheck disable=SC2086
exec "$(dirname "$0")/apt-install-missing.sh" $packages
