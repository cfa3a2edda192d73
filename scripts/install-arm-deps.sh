#!/bin/sh
# What the 32-bit ARM cross build and its test run need: the cross compiler,
# qemu-user to run the target's programs here, and through Debian's multiarch
# the target's zlib (both programs unpack zipped cartridges with it) and
# libpng to link with and the C and C++ runtimes the programs load under
# qemu.  GoogleTest is built from Debian's
# sources (/usr/src/googletest, libgtest-dev) inside the cross build.
#
# SDL 1.2 for the target is not installed: Debian's libsdl1.2-dev is not
# marked Multi-Arch: same, so libsdl1.2-dev:armhf could only replace the
# host's libsdl1.2-dev, which the native build needs.  fetch-arm-sdl.sh
# unpacks it into a folder of its own instead.
set -eu
cd "$(dirname "$0")"
./install-deps.sh
if ! dpkg --print-foreign-architectures | grep -qx armhf; then
    if [ "$(id -u)" -eq 0 ]; then dpkg --add-architecture armhf; else sudo dpkg --add-architecture armhf; fi
fi
./apt-install-missing.sh g++-arm-linux-gnueabihf qemu-user zlib1g-dev:armhf libpng-dev:armhf libc6:armhf \
    libstdc++6:armhf
