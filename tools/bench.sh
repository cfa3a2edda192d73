#!/bin/sh
# Prints velkarn's speed and memory figures, repeatably:
#   - host instructions per emulated frame (callgrind counts instructions, so
#     the figure does not depend on the machine's load), measured as the
#     difference between a 600-frame and a 1200-frame run so that start-up
#     does not count, with the share of the CPU loop (CPU, timer and bus:
#     cpu_run), of the rest of the scanline (the LCD's timing, the
#     renderers and the devices' line ends: scanline_run and
#     scanline_run_waited less cpu_run), and of their own instructions (the LCD's bookkeeping that the
#     optimised build inlines into it, without the calls it makes);
#   - the same for the demo with the rewind snapshots taken as velkarn
#     takes them while playing (velkarn-headless --rewind), and how far back
#     the ring reaches on the demo and the busiest bench cartridges;
#   - peak resident memory of velkarn-headless on a 64 KiB cartridge;
#   - frames per second and the speed relative to the console;
#   - the share of one core that the real velkarn takes while it plays the
#     demo for 11 s with SDL's dummy video driver: user and system CPU time
#     over wall time (the frame pacing sleeps, so this stays small), and the
#     frames it presents in 10 s of that (the console's rate gives 597).
# Usage: tools/bench.sh RELEASE_BUILD_DIR
set -eu
build=$(cd "${1:-build/release}" && pwd)
headless=$build/velkarn-headless
tools=$(cd "$(dirname "$0")" && pwd)
. "$tools/../scripts/public_roms.sh"
roms=$(public_roms_root "$tools/..")
missing=0        # figures not measured for want of a public test cartridge
first_missing=""
demo=$build/cartridges/demo/demo.gbc
demo_presses="--press 60:right --press 90:right+a --press 120:down --press 150:b --press 200:left+up --press 260:a"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

profile() {  # frames rom [options...] -> callgrind output in $scratch/cg.<frames>
    frames=$1; rom=$2; shift 2
    (cd "$scratch" && valgrind --tool=callgrind --callgrind-out-file="$scratch/cg.$frames" \
        "$headless" --frames "$frames" "$@" "$rom" >/dev/null 2>"$scratch/cg.log")
}

total() {  # frames -> all instructions of the run
    sed -n 's/^summary: //p' "$scratch/cg.$1"
}

inclusive() {  # frames function -> instructions in the function and all it calls
    callgrind_annotate --inclusive=yes --threshold=100 "$scratch/cg.$1" 2>/dev/null |
        awk -v name=":$2(" 'index($0, name) { gsub(",", "", $1); if ($1 + 0 > best) best = $1 + 0 }
                            END { printf "%.0f\n", best }'
}

own() {  # frames function -> instructions in the function itself
    callgrind_annotate --inclusive=no --threshold=100 "$scratch/cg.$1" 2>/dev/null |
        awk -v name=":$2(" 'index($0, name) { gsub(",", "", $1); if ($1 + 0 > best) best = $1 + 0 }
                            END { printf "%.0f\n", best }'
}

# Notes a figure left out: its cartridge is not there (counted when it is
# one of the public test cartridges).
lacking() {  # name rom
    echo "$1: cartridge not found ($2)"
    case $2 in
    "$roms"/*)
        missing=$((missing + 1))
        [ -n "$first_missing" ] || first_missing=$2
        ;;
    esac
}

per_frame() {  # name rom [options...]
    name=$1; rom=$2; shift 2
    if [ ! -f "$rom" ]; then
        lacking "$name" "$rom"
        return
    fi
    profile 600 "$rom" "$@"
    profile 1200 "$rom" "$@"
    all=$(( ($(total 1200) - $(total 600)) / 600 ))
    cpu=$(( ($(inclusive 1200 cpu_run) - $(inclusive 600 cpu_run)) / 600 ))
    # The lines the CPU waits through after a line run in scanline_run_waited,
    # which counts with scanline_run.
    line=$(( ($(inclusive 1200 scanline_run) + $(inclusive 1200 scanline_run_waited) -
              $(inclusive 600 scanline_run) - $(inclusive 600 scanline_run_waited)) / 600 ))
    lcd=$(( ($(own 1200 scanline_run) + $(own 1200 scanline_run_waited) -
             $(own 600 scanline_run) - $(own 600 scanline_run_waited)) / 600 ))
    echo "$name: $all host instructions per frame (CPU, timer and bus $cpu; LCD and renderers $((line - cpu)), of which scanline_run's own $lcd)"
}

# 09-op r,r is marked as a colour cartridge and, like the others of its set,
# switches the colour model to double speed, where every frame holds twice
# the CPU cycles.  Its figure against the goal is taken as the monochrome
# console runs it, from a copy with header byte 0x143 cleared: the same
# instructions at normal speed.  The double-speed figure follows.
op_rr="$roms/cpu_instrs/individual/09-op r,r.gb"
if [ -f "$op_rr" ]; then
    cp "$op_rr" "$scratch/op_rr_mono.gb"
    printf '\000' | dd of="$scratch/op_rr_mono.gb" bs=1 seek=$((0x143)) conv=notrunc 2>/dev/null
    per_frame "09-op r,r.gb, monochrome (normal speed)" "$scratch/op_rr_mono.gb"
else
    lacking "09-op r,r.gb, monochrome (normal speed)" "$op_rr"
fi
per_frame "09-op r,r.gb, colour (double speed)" "$op_rr"
# shellcheck disable=SC2086
per_frame "demo" "$demo" $demo_presses
# shellcheck disable=SC2086
per_frame "demo, rewind snapshots on (--rewind)" "$demo" $demo_presses --rewind
# The project's bench cartridges (cartridges/bench): screens that keep the
# LCD and the renderers as busy as games do.
for bench in window_still.gb window_busy.gb colour_map.gbc pattern.gb; do
    per_frame "bench_$bench" "$build/cartridges/bench_${bench%.*}/bench_$bench"
done

# A public picture cartridge that writes BGP six times inside the drawing of
# every line: each of its lines is drawn pixel by pixel (render_cut.cpp).
per_frame "mid-line m3_bgp_change.gb" "$roms/mid-line/ppu/m3_bgp_change.gb"

cpu_all="$roms/cpu_instrs/cpu_instrs.gb"
if [ -f "$cpu_all" ]; then
    (cd "$scratch" && /usr/bin/time -v "$headless" --frames 3000 "$cpu_all" >/dev/null 2>"$scratch/time.log")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$scratch/time.log")
    echo "peak resident memory on cpu_instrs.gb (64 KiB): $rss KiB"
    (cd "$scratch" && "$headless" --bench --frames 3000 "$cpu_all" 2>/dev/null | tail -n 1 | sed 's/^/cpu_instrs.gb: /')
else
    lacking "peak resident memory on cpu_instrs.gb" "$cpu_all"
    lacking "cpu_instrs.gb unpaced" "$cpu_all"
fi
if [ -f "$demo" ]; then
    # shellcheck disable=SC2086
    (cd "$scratch" && "$headless" --bench --frames 3000 $demo_presses "$demo" 2>/dev/null | tail -n 1 | sed 's/^/demo: /')
fi
# The rewind ring's reach after ten minutes of play, full by then.
if [ -f "$demo" ]; then
    # shellcheck disable=SC2086
    (cd "$scratch" && "$headless" --bench --rewind --frames 36000 $demo_presses "$demo" 2>/dev/null | tail -n 1 |
        sed 's/^/demo: /')
fi
for bench in colour_map.gbc pattern.gb; do
    rom="$build/cartridges/bench_${bench%.*}/bench_$bench"
    [ -f "$rom" ] || continue
    (cd "$scratch" && "$headless" --bench --rewind --frames 36000 "$rom" 2>/dev/null | tail -n 1 | sed "s/^/bench_$bench: /")
done
if [ -f "$demo" ] && [ -x "$build/velkarn" ]; then
    # SIGTERM after 11 s ends velkarn cleanly; time counts it as timeout's
    # child.  The frames it presents are counted by a preloaded library
    # (tools/sdl_frame_count.c) over the 10 s after its first frame.
    cc -O2 -shared -fPIC -o "$scratch/frame_count.so" "$tools/sdl_frame_count.c" -ldl
    (cd "$scratch" && SDL_VIDEODRIVER=dummy VELKARN_FRAME_COUNT="$scratch/frames" \
        /usr/bin/time -f "%e %U %S" -o "$scratch/play.time" timeout --preserve-status -s TERM 11 \
        env LD_PRELOAD="$scratch/frame_count.so" "$build/velkarn" "$demo" >/dev/null 2>&1)
    awk '{ printf "velkarn playing the demo for 11 s (SDL dummy video): CPU time %.1f%% of the wall time (%.2f s of %.2f s)\n",
           100 * ($2 + $3) / $1, $2 + $3, $1 }' "$scratch/play.time"
    echo "velkarn paced: $(cat "$scratch/frames") after the first (the console: 597.3)"
fi
if [ "$missing" -gt 0 ]; then
    echo
    public_roms_missing_note "$missing" "figures were not measured" "$roms" "make bench" "$first_missing"
fi
