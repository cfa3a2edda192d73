#!/bin/sh
# Runs one public test cartridge headless to its LD B,B breakpoint, which
# passes only with B, C, D, E, H, L = 3, 5, 8, 13, 21, 34
# (velkarn-headless --expect-registers).
#   run_public_registers.sh HEADLESS SOURCE_DIR ROM_RELATIVE_PATH FRAMES
# Exit 77 (skipped) when the cartridge is absent, unless CI=true, where that
# fails.
headless=$1 source_dir=$2 rom=$3 frames=$4
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
exec ${VELKARN_TEST_EMULATOR:-} "$headless" --frames "$frames" --expect-registers "$rom_path"
