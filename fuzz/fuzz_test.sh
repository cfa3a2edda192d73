#!/bin/sh
# The fuzzer's CTest entry: a short run with a fixed seed and run count.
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
mkdir -p "$scratch/corpus"
cd "$scratch"
set -- corpus "$seeds"
[ -d "$regressions" ] && set -- "$@" "$regressions"
exec "$fuzzer" -seed=1 -runs="${VELKARN_FUZZ_RUNS:-2000}" -timeout=10 -max_len=8388672 \
    -print_final_stats=1 "$@"
