#!/bin/sh
# Runs one public picture cartridge headless to its LD B,B breakpoint and
# compares the last frame with the reference picture beside it, pixel by
# pixel, through velkarn-headless --expect (monochrome by shade index, colour
# by the top five bits of each channel); any difference fails, and the
# count is printed.
#   run_public_picture.sh HEADLESS SOURCE_DIR ROM_RELATIVE_PATH
#                         REFERENCE_RELATIVE_PATH FRAMES [whole-run] [OPTION...]
# With whole-run, for a cartridge that has no breakpoint, the last of the
# FRAMES frames is compared.  The options go to velkarn-headless
# (--monochrome for a cartridge marked for both consoles whose reference is
# the monochrome console's).
# Exit 77 (skipped) when the files are absent, unless CI=true, where that
# fails.
headless=$1 source_dir=$2 rom=$3 reference=$4 frames=$5
shift 5
stop=--until-breakpoint
if [ "${1:-}" = whole-run ]; then
    stop=""
    shift
fi
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
reference_path=$(public_rom_path "$source_dir" "$reference") || exit $?
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
exec ${VELKARN_TEST_EMULATOR:-} "$headless" --frames "$frames" $stop "$@" --expect "$reference_path" "$rom_path"
