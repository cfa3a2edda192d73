#!/bin/sh
# The README's own cartridge (its "Your own cartridge" section), built and
# run from the README's text as a reader would: the source block that begins
# "; hello.s", the commands block that begins "make release" (all but that
# first line, with the runner of this build in place of
# build/release/velkarn-headless), and what those commands print, the block
# that begins "ROM type:".  Then the cartridge runs its 600 frames without
# --until: its serial output must be "Passed" and its newline, nothing more
# (a loop that sends past the end of its message shows there).
#   readme_example.sh README HEADLESS WORK_DIR
set -eu
readme=$1 headless=$2 work=$3

# The fenced block whose first line is (or, with a trailing *, starts
# with) $1, without its fences.
block() {
    awk -v first="$1" '
        fence && /^```/ { exit }
        fence { print; next }
        /^```/ {
            if ((getline line) <= 0) exit
            prefix = substr(first, length(first)) == "*" ? substr(first, 1, length(first) - 1) : ""
            if (line == first || (prefix != "" && index(line, prefix) == 1)) { fence = 1; print line }
        }' "$readme"
}

rm -rf "$work"
mkdir -p "$work"
cd "$work"
block "; hello.s" > hello.s
block "make release" | sed '1d' > commands.sh
block "ROM type:*" > expected.txt
for part in hello.s commands.sh expected.txt; do
    [ -s "$part" ] || { echo "the README has no block for $part" >&2; exit 1; }
done
grep -q 'build/release/velkarn-headless' commands.sh
runner="${VELKARN_TEST_EMULATOR:+$VELKARN_TEST_EMULATOR }$headless"
sed "s|build/release/velkarn-headless|$runner|" commands.sh > run.sh
sh run.sh > printed.txt 2>&1
if ! diff -u expected.txt printed.txt; then
    echo "the README's example prints otherwise than the README says" >&2
    exit 1
fi
# shellcheck disable=SC2086  # the emulator of a cross build, words and all
${VELKARN_TEST_EMULATOR:-} "$headless" --serial --frames 600 hello.gb > serial.txt 2>/dev/null
if ! printf 'Passed\n' | cmp -s - serial.txt; then
    echo "hello.gb sends other than Passed and a newline in 600 frames: $(wc -c < serial.txt) bytes" >&2
    exit 1
fi
echo "the README's hello.s builds, prints what the README says, and sends Passed and a newline alone"
