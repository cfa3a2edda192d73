# Cross build for 32-bit ARM Linux (ARMv7, hard float), the handhelds velkarn
# is made for, with Debian's g++-arm-linux-gnueabihf.  Target libraries come
# from Debian's multiarch packages (libpng-dev:armhf and what it pulls in),
# which live in /usr/lib/arm-linux-gnueabihf beside the host's own, and SDL
# from the folder VELKARN_ARM_SDL_ROOT (below); without it, build with
# -DVELKARN_SDL=OFF.
#   cmake -S . -B build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabihf.cmake \
#         -DVELKARN_ARM_SDL_ROOT=$PWD/build/arm-sdl
# Built programs and tests run on the build machine under qemu-user, through
# CMAKE_CROSSCOMPILING_EMULATOR (ctest and gtest discovery use it).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)

# Only the target's pkg-config files, never the host's: a host SDL must not
# be mistaken for an ARM one.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# VELKARN_ARM_SDL_ROOT: a folder holding the target's SDL 1.2 and the
# libraries it loads, unpacked from Debian's armhf packages
# (scripts/fetch-arm-sdl.sh).  SDL is found through its pkg-config file there,
# the linker follows libSDL's own dependencies there, and the programs load
# them from there under qemu.  try_compile reads this file again, in the
# same process: it must see the folder too, or its settings of the
# environment would undo these.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VELKARN_ARM_SDL_ROOT)
set(VELKARN_QEMU_ENV)
if(VELKARN_ARM_SDL_ROOT)
  set(ENV{PKG_CONFIG_LIBDIR} "${VELKARN_ARM_SDL_ROOT}/usr/lib/arm-linux-gnueabihf/pkgconfig")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VELKARN_ARM_SDL_ROOT}")
  # libpulse finds its private library through its run path.
  set(sdl_libs "${VELKARN_ARM_SDL_ROOT}/usr/lib/arm-linux-gnueabihf"
               "${VELKARN_ARM_SDL_ROOT}/lib/arm-linux-gnueabihf"
               "${VELKARN_ARM_SDL_ROOT}/usr/lib/arm-linux-gnueabihf/pulseaudio")
  list(JOIN sdl_libs ":" sdl_path)
  # An option rather than CMAKE_EXE_LINKER_FLAGS_INIT, which a build
  # configured before would not take in.
  add_link_options("LINKER:-rpath-link,${sdl_path}")
  set(VELKARN_QEMU_ENV -E LD_LIBRARY_PATH=${sdl_path})
  # The program is copied to the device as it is built: no run path into
  # this build machine.
  set(CMAKE_SKIP_BUILD_RPATH ON)
endif()

# Libraries and headers are looked up in the multiarch directories of the
# target (CMAKE_LIBRARY_ARCHITECTURE); programs such as sdasgb are the host's.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)

# The programs find their loader and libraries (libc6, libstdc++6, libpng16
# :armhf) where Debian's multiarch puts them, so qemu needs no -L prefix.
# (With -L /usr/arm-linux-gnueabihf the cross toolchain's loader would meet
# the multiarch libc, a different build, and fork() in a child crashes.)
find_program(VELKARN_QEMU_ARM qemu-arm REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${VELKARN_QEMU_ARM} ${VELKARN_QEMU_ENV})
