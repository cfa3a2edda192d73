#!/bin/sh
# Cross-builds velkarn for 32-bit ARM Linux (armhf) and runs the test suite
# under qemu-user.
#   scripts/test-arm.sh        (make test-arm; ARMDIR, ARMSDL, JOBS as in the Makefile)
# The build is Release, as on the device.  SDL 1.2 for the target is
# unpacked into ARMSDL (fetch-arm-sdl.sh, once), so the SDL program is built
# and tested too.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ARMDIR:-$root/build/arm}
sdl=${ARMSDL:-$root/build/arm-sdl}
jobs=${JOBS:-$(nproc)}

"$root/scripts/install-arm-deps.sh"
"$root/scripts/fetch-arm-sdl.sh" "$sdl"
sdl=$(cd "$sdl" && pwd)
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/arm-linux-gnueabihf.cmake" \
    -DVELKARN_ARM_SDL_ROOT="$sdl" -DVELKARN_SDL=ON -DCMAKE_BUILD_TYPE=Release -DVELKARN_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
# Everything runs: unit tests, the public CPU test cartridges, the project's
# own cartridges, the long run and velkarn itself with SDL's dummy driver.
"$root/scripts/run-suite.sh" "make test-arm" "$build" --output-on-failure -j "$jobs"
