#!/bin/sh
# Runs one public test cartridge through velkarn-schedule-check, which
# compares the machine with every shortcut on and on the plain schedule at
# the end of every line, with the options its own test runs it with.
#   run_public_schedule.sh CHECKER SOURCE_DIR ROM_RELATIVE_PATH OPTIONS...
# Exit 77 (skipped) when the cartridge is absent, unless CI=true, where that
# fails.
checker=$1 source_dir=$2 rom=$3
shift 3
. "$(dirname "$0")/public_rom.sh"
rom_path=$(public_rom_path "$source_dir" "$rom") || exit $?
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
exec ${VELKARN_TEST_EMULATOR:-} "$checker" "$@" "$rom_path"
