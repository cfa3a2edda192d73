#!/bin/sh
# Runs the CTest suite of a build folder and ends with what "100% tests
# passed" would hide: how many tests of the public test cartridges were
# skipped because the cartridges are not there, where they were looked for,
# and how to point the suite at them (scripts/public_roms.sh).  Used by
# make test and make test-arm.
#   scripts/run-suite.sh COMMAND BUILD_DIR [ctest options...]
# COMMAND is the command the note tells to run again ("make test").  Exits
# with ctest's status.
set -u
again=$1 build=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/public_roms.sh"

status=0
(cd "$build" && ctest "$@") || status=$?

# Every test's output is in ctest's log: a test skipped for want of a
# cartridge said "public test cartridge not found" (tests/support/public_rom.sh,
# PUBLIC_ROM_OR_SKIP in tests/support/machine_fixture.h).
log=$build/Testing/Temporary/LastTest.log
skips=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3 }
             /public test cartridge not found: / && name != "" && !(name in seen) {
                 seen[name] = 1; count++
                 if (first == "") { first = $0; sub(/.*public test cartridge not found: /, "", first) }
             }
             END { print count + 0; print first }' "$log" 2>/dev/null)
count=$(echo "$skips" | sed -n 1p)
first=$(echo "$skips" | sed -n 2p)
roms=$(public_roms_root "$root")
if [ "${count:-0}" -gt 0 ]; then
    echo
    public_roms_missing_note "$count" "tests did not run" "$roms" "$again" "$first"
else
    echo "Public test cartridges: from $roms, no test skipped for want of one."
fi
exit "$status"
