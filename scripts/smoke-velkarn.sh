#!/bin/sh
# velkarn itself on one cartridge, started as on the device but with SDL's
# dummy video driver: it prints the report line and nothing else, plays
# until SIGTERM ends it with status 0, and leaves no message.  With --save
# the cartridge has a battery and is done writing its RAM within 600 frames:
# velkarn must leave its save, the same bytes velkarn-headless --save leaves
# after 600 frames of the same cartridge; without, it must leave none.
#   scripts/smoke-velkarn.sh [--save] VELKARN HEADLESS IMAGE
# $VELKARN_TEST_EMULATOR, when set, is put before both programs (qemu-arm and
# its options for the ARM build).  Used by the suite's program.smoke entries;
# on a device, copy it with the two programs and a cartridge.
# shellcheck disable=SC2016  # wait_for's tests are expanded at each try
set -eu
battery=no
if [ "$1" = "--save" ]; then
    battery=yes
    shift
fi
# The runs happen in folders of their own: a relative path is made
# absolute, a bare name is left to be looked up in PATH.
absolute() {
    case $1 in
        /*) echo "$1" ;;
        */*) echo "$PWD/$1" ;;
        *) echo "$1" ;;
    esac
}
velkarn=$(absolute "$1") headless=$(absolute "$2") image=$3
emulator=${VELKARN_TEST_EMULATOR:-}
name=$(basename "$image")
save=${name%.*}.sav
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/velkarn" "$work/headless"
cp "$image" "$work/velkarn/"
cp "$image" "$work/headless/"

fail() {
    echo "smoke-velkarn: $name: $*" >&2
    [ -s "$work/err" ] && sed 's/^/  velkarn: /' "$work/err" >&2
    exit 1
}
# A process that has ended is gone or a zombie until it is waited for.
running() { [ -r "/proc/$1/stat" ] && ! sed 's/.*) //' "/proc/$1/stat" | grep -q '^Z'; }
# Waits until the test $1 holds, or $2 seconds at most.
wait_for() {
    tries=$(($2 * 10))
    while ! eval "$1" && [ "$tries" -gt 0 ]; do
        tries=$((tries - 1))
        sleep 0.1
    done
}

# The report line: header byte 0x147 and the size of the file.
type=$(od -An -tu1 -j327 -N1 "$image" | tr -d ' ')
size=$(wc -c <"$image" | tr -d ' ')
expected="ROM type: $type, ROM size: $size bytes"

cd "$work/velkarn"
: >"$work/out"
# shellcheck disable=SC2086  # the emulator's words
SDL_VIDEODRIVER=dummy $emulator "$velkarn" "$name" >"$work/out" 2>"$work/err" &
pid=$!
wait_for '[ "$(wc -l <"$work/out")" -ge 1 ] || ! running $pid' 60
[ "$(wc -l <"$work/out")" -ge 1 ] || fail "no report line"
[ "$(head -n 1 "$work/out")" = "$expected" ] || fail "report line '$(head -n 1 "$work/out")', not '$expected'"
# A battery save appears a second after the game stops writing; a game
# without one plays a while.
if [ $battery = yes ]; then
    wait_for '[ -f "$save" ] || ! running $pid' 30
else
    sleep 2
fi
running $pid || fail "ended before SIGTERM"
if [ $battery = yes ] && [ ! -f "$save" ]; then
    fail "no $save while playing"
fi
kill -TERM $pid
wait_for '! running $pid' 30
if running $pid; then
    kill -KILL $pid
    fail "still running 30 s after SIGTERM"
fi
status=0
wait $pid || status=$?
[ $status -eq 0 ] || fail "status $status after SIGTERM"
[ ! -s "$work/err" ] || fail "messages on standard error"
[ "$(cat "$work/out")" = "$expected" ] || fail "more than the report line on standard output"

if [ $battery = no ]; then
    [ ! -e "$save" ] || fail "a save without a battery"
    exit 0
fi
cd "$work/headless"
# shellcheck disable=SC2086
$emulator "$headless" --save --frames 600 "$name" >/dev/null || fail "velkarn-headless failed"
cmp "$work/velkarn/$save" "$work/headless/$save" || fail "$save differs from velkarn-headless's"
