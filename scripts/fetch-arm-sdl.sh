#!/bin/sh
# Puts SDL 1.2 for 32-bit ARM (armhf) into a folder of its own, the sysroot
# the cross build links velkarn against and qemu-user runs it with.
#   scripts/fetch-arm-sdl.sh SYSROOT
# Debian's libsdl1.2-dev cannot be installed for armhf beside the host's own
# (it is not Multi-Arch: same), so the packages are downloaded with
# `apt-get download` and unpacked with `dpkg -x`; nothing is installed and
# nothing of the host changes.  A second run with the same package list
# downloads nothing.
#
# The list is libsdl1.2-dev (headers, libSDL.so, sdl.pc) and every library
# libSDL-1.2.so.0 loads, directly or through others (X11, ALSA, PulseAudio,
# libcaca and theirs): the loader needs all of them before the program
# starts, even with the dummy video driver.  libc6, libstdc++6, libgcc-s1
# and zlib1g come from multiarch (install-arm-deps.sh) and are left out.
set -eu
mkdir -p "$1"
sysroot=$(cd "$1" && pwd)
packages="libsdl1.2-dev libsdl1.2debian
libasound2 libcaca0 libpulse0 libx11-6 libxext6
libasyncns0 libdbus-1-3 libncursesw6 libslang2 libsndfile1 libsystemd0 libtinfo6
libx11-xcb1 libxcb1 libxau6 libxdmcp6 libbsd0 libmd0
libflac12 libmp3lame0 libmpg123-0 libogg0 libopus0 libvorbis0a libvorbisenc2
libcap2 libgcrypt20 libgpg-error0 liblz4-1 liblzma5 libzstd1"
stamp=$sysroot/packages
# shellcheck disable=SC2086  # the list, split into its names
wanted=$(printf '%s\n' $packages)
# shellcheck disable=SC2086
targets=$(printf '%s:armhf ' $packages)
[ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
    sudo=""
    # apt drops to its _apt user to download, which may not reach a folder
    # inside someone's checkout.
    download="apt-get -qq -o APT::Sandbox::User=root download"
else
    sudo="sudo"
    download="apt-get -qq download"
fi
echo "velkarn: fetching SDL 1.2 for armhf into $sysroot" >&2
rm -rf "$sysroot"
mkdir -p "$sysroot/debs"
cd "$sysroot/debs"
# shellcheck disable=SC2086
if ! $download $targets; then
    # Package lists that are missing or older than the archive.
    $sudo apt-get update -qq
    # shellcheck disable=SC2086
    $download $targets
fi
for deb in ./*.deb; do
    dpkg -x "$deb" "$sysroot"
done
cd "$sysroot"
rm -rf debs
printf '%s\n' "$wanted" >"$stamp"
