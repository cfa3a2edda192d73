#!/bin/sh
# The fuzzer's two CTest entries.
#   fuzz_test.sh short  FUZZER SCRATCH SEEDS     fixed seed, fixed run count
#   fuzz_test.sh replay FUZZER SCRATCH REGRESSIONS  every kept input once
# Both run inside SCRATCH, made afresh, since the CPU reset creates
# ./gbz80.txt and libFuzzer writes its crash files to the working directory.
# The short run starts from an empty corpus directory followed by the seeds,
# so it is the same run every time for the same program.
set -eu
mode=$1 fuzzer=$2 scratch=$3 inputs=$4
rm -rf "$scratch"
mkdir -p "$scratch/corpus"
cd "$scratch"
case $mode in
short)
    exec "$fuzzer" -seed=1 -runs="${VELKARN_FUZZ_RUNS:-2000}" -timeout=10 -max_len=8388624 \
        -print_final_stats=1 corpus "$inputs"
    ;;
replay)
    set -- "$inputs"/*
    if [ ! -f "$1" ]; then
        echo "skipped: no regression inputs in $inputs" >&2
        exit 77
    fi
    exec "$fuzzer" -timeout=10 "$@"
    ;;
esac
echo "fuzz_test.sh: unknown mode '$mode'" >&2
exit 2
