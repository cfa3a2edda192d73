#!/bin/sh
# Cross-builds velkarn for 32-bit ARM Linux (armhf) and runs the test suite
# under qemu-user.
#   scripts/test-arm.sh        (make test-arm; ARMDIR, JOBS as in the Makefile)
# The build is Release, as on the device.  The SDL program is built only when
# an armhf SDL 1.2 is installed (see install-arm-deps.sh); without it the
# tests that need the screen or the program are left out.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ARMDIR:-$root/build/arm}
jobs=${JOBS:-$(nproc)}

"$root/scripts/install-arm-deps.sh"
sdl=OFF
if PKG_CONFIG_LIBDIR=/usr/lib/arm-linux-gnueabihf/pkgconfig pkg-config --exists sdl 2>/dev/null; then
    sdl=ON
fi
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-linux-gnueabihf.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DVELKARN_WERROR=ON -DVELKARN_SDL=$sdl >/dev/null
cmake --build "$build" -j "$jobs"
cd "$build"
# Everything runs: unit tests, the public CPU test cartridges, the project's
# own cartridges and the long run; without SDL the tests of the velkarn
# program skip themselves.
ctest --output-on-failure -j "$jobs"
