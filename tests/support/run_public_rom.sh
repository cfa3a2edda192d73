#!/bin/sh
# Runs one public test cartridge headless until it reports its verdict.
#   run_public_rom.sh HEADLESS SOURCE_DIR ROM_RELATIVE_PATH UNTIL_TEXT FRAMES
# The cartridges are found in $VELKARN_TEST_ROMS or SOURCE_DIR/../shared/test-roms.
# Exit 77 (skipped) when they are absent, unless CI=true, where that fails.
headless=$1 source_dir=$2 rom=$3 until=$4 frames=$5
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
exec ${VELKARN_TEST_EMULATOR:-} "$headless" --serial --frames "$frames" --until "$until" "$rom_path"
