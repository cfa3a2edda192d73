#!/bin/sh
# Runs one public picture cartridge headless and compares its last frame
# with the reference picture beside it, pixel by pixel (picture_compare
# prints how many differ; any difference fails).
#   run_public_picture.sh HEADLESS COMPARE SOURCE_DIR ROM_RELATIVE_PATH
#                         REFERENCE_RELATIVE_PATH monochrome|colour FRAMES
# Exit 77 (skipped) when the files are absent, unless CI=true, where that
# fails.
headless=$1 compare=$2 source_dir=$3 rom=$4 reference=$5 mode=$6 frames=$7
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
reference_path=$(public_rom_path "$source_dir" "$reference") || exit $?
shot=$(mktemp "${TMPDIR:-/tmp}/velkarn-picture-XXXXXX") || exit 1
trap 'rm -f "$shot"' EXIT
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
${VELKARN_TEST_EMULATOR:-} "$headless" --frames "$frames" --screenshot "$shot" "$rom_path" || exit 1
# shellcheck disable=SC2086
${VELKARN_TEST_EMULATOR:-} "$compare" "$mode" "$shot" "$reference_path"
