#!/bin/sh
# A fuzzer's CTest entry (fuzz.short, fuzz.archive, fuzz.recording): a short
# run with a fixed seed and run count.
#   fuzz_test.sh FUZZER SCRATCH SEEDS REGRESSIONS
# libFuzzer first runs every input of its corpus folders once, so each input
# kept in REGRESSIONS (fuzz/regressions: what earlier runs found, mended
# since) is replayed before the fuzzing starts.  The run happens inside
# SCRATCH, made afresh, since the CPU reset creates ./gbz80.txt and libFuzzer
# writes its crash files to the working directory; its own corpus folder
# starts empty, so the run is the same every time for the same program.
set -eu
fuzzer=$1 scratch=$2 seeds=$3 regressions=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/regressions"
# Every file kept there is an input, except the folder's README.
find "$regressions" -type f ! -name README.md -exec cp {} "$scratch/regressions/" \;
cd "$scratch"
set -- corpus "$seeds" regressions
exec "$fuzzer" -seed=1 -runs="${VELKARN_FUZZ_RUNS:-2000}" -timeout=10 -max_len=8388672 \
    -print_final_stats=1 "$@"
