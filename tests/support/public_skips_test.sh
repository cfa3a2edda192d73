#!/bin/sh
# The suite without the public test cartridges (VELKARN_TEST_ROMS pointing at
# an empty folder, outside CI): every test of theirs skips, and the last
# lines of the run (scripts/run-suite.sh, as make test runs it) say how many,
# why, and how to point VELKARN_TEST_ROMS at them.  The run has a folder of
# its own, whose CTestTestfile.cmake takes the build's tests, so that its
# log does not mix with that of the suite running this test.
#   public_skips_test.sh RUN_SUITE TESTS_BUILD_DIR WORK_DIR
set -eu
run_suite=$1 tests=$2 work=$3
rm -rf "$work"
mkdir -p "$work/empty"
echo "subdirs(\"$tests\")" > "$work/CTestTestfile.cmake"
expected=$(cd "$work" && ctest -N -L roms | sed -n 's/^Total Tests: //p')
[ "$expected" -gt 0 ]
VELKARN_TEST_ROMS=$work/empty CI= "$run_suite" "make test" "$work" -L roms -j 4 > "$work/run.txt" 2>&1 || {
    cat "$work/run.txt"
    echo "the run without the cartridges failed: skipping is not failing, outside CI" >&2
    exit 1
}
tail -n 3 "$work/run.txt" > "$work/last.txt"
cat "$work/last.txt"
grep -q "^SKIPPED: $expected tests did not run for want of the public test cartridges: they are not in $work/empty " "$work/last.txt"
grep -q "VELKARN_TEST_ROMS=/path/to/test-roms make test$" "$work/last.txt"
