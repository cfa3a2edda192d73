#!/bin/sh
# Fuzzes for SECONDS (default 600) with WORKERS parallel processes (default:
# half the cores), shared out among the four fuzzers, which run at the same
# time: the cartridge loader and the whole machine (velkarn_fuzz), the same
# inputs with every shortcut on and on the plain schedule, compared at every
# line (velkarn_schedule_fuzz), the zip and gzip reader
# (velkarn_fuzz_archive) and the recording reader and its replay
# (velkarn_fuzz_recording).
#   scripts/fuzz.sh [SECONDS] [WORKERS]
# Builds build/fuzz (or $FUZZDIR) with clang first (make fuzz-build).  Each
# fuzzer's corpus grows in build/fuzz/corpus/NAME across runs; every crash,
# sanitizer report, leak or timeout leaves its input in
# build/fuzz/findings/NAME-* (crash-*, leak-*, timeout-*).  Replay one with:
#   (cd /tmp && ~+/build/fuzz/fuzz/velkarn_fuzz FILE)
# (or velkarn_schedule_fuzz, velkarn_fuzz_archive, velkarn_fuzz_recording)
# and, once its cause is
# mended, keep it in fuzz/regressions/, which the suite replays.  The status
# is 0 only when no fuzzer found anything.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
cores=$(nproc)
workers=${2:-$(( cores > 1 ? cores / 2 : 1 ))}
build=$(cd "$root" && mkdir -p "${FUZZDIR:-build/fuzz}" && cd "${FUZZDIR:-build/fuzz}" && pwd)

make -C "$root" --no-print-directory fuzz-build FUZZDIR="$build"
mkdir -p "$build/findings"
rm -rf "$build/regressions"
mkdir "$build/regressions"
# Every file kept in fuzz/regressions is an input, except the folder's README.
find "$root/fuzz/regressions" -type f ! -name README.md -exec cp {} "$build/regressions/" \;

# The two machine fuzzers take a third of the workers each, the readers a
# sixth each.
share() { n=$(( workers * $1 / 6 )); echo $(( n > 0 ? n : 1 )); }
pids=""
for entry in velkarn_fuzz:seeds:2 velkarn_schedule_fuzz:seeds:2 velkarn_fuzz_archive:archive-seeds:1 \
             velkarn_fuzz_recording:recording-seeds:1; do
    name=${entry%%:*} rest=${entry#*:}
    seeds=${rest%%:*} quarters=${rest#*:}
    mkdir -p "$build/corpus/$name" "$build/scratch/$name"
    # The CPU reset creates ./gbz80.txt: keep it out of the source tree.
    (cd "$build/scratch/$name" &&
        exec "$build/fuzz/$name" -fork="$(share "$quarters")" -max_total_time="$seconds" \
            -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -max_len=8388672 \
            -artifact_prefix="$build/findings/$name-" \
            "$build/corpus/$name" "$build/fuzz/$seeds" "$build/regressions" \
            >"$build/scratch/$name.log" 2>&1) &
    pids="$pids $!"
done
status=0
for pid in $pids; do wait "$pid" || status=1; done
for name in velkarn_fuzz velkarn_schedule_fuzz velkarn_fuzz_archive velkarn_fuzz_recording; do
    echo "$name: $(grep -E '^#[0-9]+: cov:' "$build/scratch/$name.log" | tail -1)"
done
if ls "$build/findings" | grep -q .; then
    echo "findings in $build/findings:"
    ls "$build/findings"
    status=1
fi
exit $status
