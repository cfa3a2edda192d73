#!/bin/sh
# Fuzzes the cartridge loader and the whole machine for SECONDS (default 600)
# with WORKERS parallel processes (default: half the cores).
#   [FUZZ_TARGET=velkarn_schedule_fuzz] scripts/fuzz.sh [SECONDS] [WORKERS]
# FUZZ_TARGET names the fuzzer (default velkarn_fuzz); both read the same
# inputs and share the corpus.
# Builds build/fuzz (or $FUZZDIR) with clang first (make fuzz-build).  The
# corpus grows in build/fuzz/corpus across runs; every crash, sanitizer
# report, leak or timeout leaves its input in build/fuzz/findings/ (crash-*,
# leak-*, timeout-*).  Replay one with:
#   (cd /tmp && ~+/build/fuzz/fuzz/velkarn_fuzz FILE)
# and, once its cause is mended, keep it in fuzz/regressions/, which the
# suite replays.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
cores=$(nproc)
workers=${2:-$(( cores > 1 ? cores / 2 : 1 ))}
build=$(cd "$root" && mkdir -p "${FUZZDIR:-build/fuzz}" && cd "${FUZZDIR:-build/fuzz}" && pwd)

make -C "$root" --no-print-directory fuzz-build FUZZDIR="$build"
mkdir -p "$build/corpus" "$build/findings" "$build/scratch"
rm -rf "$build/regressions"
mkdir "$build/regressions"
# Every file kept in fuzz/regressions is an input, except the folder's README.
find "$root/fuzz/regressions" -type f ! -name README.md -exec cp {} "$build/regressions/" \;
# The CPU reset creates ./gbz80.txt: keep it out of the source tree.
cd "$build/scratch"
set -- "$build/corpus" "$build/fuzz/seeds" "$build/regressions"
exec "$build/fuzz/${FUZZ_TARGET:-velkarn_fuzz}" -fork="$workers" -max_total_time="$seconds" \
    -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -max_len=8388672 \
    -artifact_prefix="$build/findings/" "$@"
