#!/bin/sh
# Frames per second of this build against those of another commit, measured
# in the same run so that the machine's load weighs on both alike: the other
# commit is built (Release, velkarn-headless only) in a scratch folder from
# `git archive`, then each cartridge runs five times with each program,
# alternating, and the medians and their ratio are printed.  The cartridges:
# the monochrome copy of 09-op r,r (as tools/bench.sh makes it), the demo
# (this build's image, with the bench's presses) and cgb-acid2.
# Usage: tools/bench_compare.sh RELEASE_BUILD_DIR BASE_COMMIT
set -eu
build=$(cd "$1" && pwd)
base=$2
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/public_roms.sh"
roms=$(public_roms_root "$root")
missing=0        # rows not measured for want of a public test cartridge
first_missing=""
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/base" "$scratch/run"
git -C "$root" archive --format=tar "$base" | tar -x -C "$scratch/base" -f -
cmake -S "$scratch/base" -B "$scratch/base/build" -DCMAKE_BUILD_TYPE=Release \
    -DVELKARN_TESTS=OFF -DVELKARN_SDL=OFF >/dev/null
cmake --build "$scratch/base/build" -j "$(nproc)" --target velkarn-headless >/dev/null
base_headless=$scratch/base/build/velkarn-headless
headless=$build/velkarn-headless

fps() {  # program rom [options...] -> frames per second of one run
    program=$1; rom=$2; shift 2
    (cd "$scratch/run" && "$program" --bench --frames 5000 "$@" "$rom" 2>/dev/null) |
        sed -n 's/.*frames per second \([0-9.]*\).*/\1/p' | tail -n 1
}

median() {  # values on standard input -> the middle one
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

compare() {  # name rom [options...]
    name=$1; rom=$2; shift 2
    if [ ! -f "$rom" ]; then
        echo "$name: cartridge not found ($rom)"
        missing=$((missing + 1))
        [ -n "$first_missing" ] || first_missing=$rom
        return
    fi
    : >"$scratch/new"; : >"$scratch/old"
    for _ in 1 2 3 4 5; do
        fps "$headless" "$rom" "$@" >>"$scratch/new"
        fps "$base_headless" "$rom" "$@" >>"$scratch/old"
    done
    new=$(median <"$scratch/new"); old=$(median <"$scratch/old")
    awk -v n="$name" -v new="$new" -v old="$old" -v b="$base" \
        'BEGIN { printf "%s: %.0f frames per second, %s %.0f: %.2f times\n", n, new, b, old, new / old }'
}

op_rr="$roms/cpu_instrs/individual/09-op r,r.gb"
op_rr_mono=$op_rr
if [ -f "$op_rr" ]; then
    op_rr_mono=$scratch/op_rr_mono.gb
    cp "$op_rr" "$op_rr_mono"
    printf '\000' | dd of="$op_rr_mono" bs=1 seek=$((0x143)) conv=notrunc 2>/dev/null
fi
compare "09-op r,r.gb, monochrome" "$op_rr_mono"
# shellcheck disable=SC2086
compare "demo" "$build/cartridges/demo/demo.gbc" --press 60:right --press 90:right+a --press 120:down \
    --press 150:b --press 200:left+up --press 260:a
compare "cgb-acid2" "$roms/acid2/cgb-acid2.gbc"
if [ "$missing" -gt 0 ]; then
    echo
    public_roms_missing_note "$missing" "comparisons were not made" "$roms" "make bench BASE=$base" "$first_missing"
fi
