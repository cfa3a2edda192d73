#!/bin/sh
# Runs one public test cartridge headless that reports in its cartridge
# RAM, and checks the report: 0xA000 holds 0 (passed) and 0xA001-0xA003
# the signature 0xDE 0xB0 0x61.  velkarn-headless --memory writes the 64 KiB
# address space and then the cartridge RAM, so 0xA000 of the RAM is at
# offset 65536 of the file.  The text the cartridge wrote from 0xA004 is
# printed.
#   run_public_memory.sh HEADLESS SOURCE_DIR ROM_RELATIVE_PATH FRAMES [OPTION...]
# The options go to velkarn-headless (--monochrome for a cartridge marked
# for both consoles that checks the monochrome one).
# Exit 77 (skipped) when the cartridge is absent, unless CI=true, where that
# fails.
headless=$1 source_dir=$2 rom=$3 frames=$4
shift 4
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
dump=$(mktemp) || exit 1
trap 'rm -f "$dump"' EXIT
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
${VELKARN_TEST_EMULATOR:-} "$headless" --frames "$frames" "$@" --memory "$dump" "$rom_path" >/dev/null || exit 1
report=$(od -An -tx1 -j 65536 -N 4 "$dump" | tr -d ' \n')
dd if="$dump" bs=1 skip=65540 count=256 2>/dev/null | tr -d '\000'
echo
echo "cartridge RAM at 0xA000: $report"
[ "$report" = "00deb061" ]
