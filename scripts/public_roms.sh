# Sourced by the scripts that run or measure the public test cartridges
# (scripts/run-suite.sh, tools/bench.sh, tools/bench_compare.sh).  The
# cartridges are kept outside the repository: in ../shared/test-roms beside
# the checkout, or wherever VELKARN_TEST_ROMS points.  What was left out for
# want of them must be impossible to miss, so it is said last.
#   public_roms_root SOURCE_DIR
#       prints the folder the cartridges are looked for in
#   public_roms_missing_note COUNT WHAT ROOT COMMAND [FIRST_MISSING]
#       prints that COUNT WHAT (e.g. "tests did not run") for want of the
#       cartridges, why, and how to run COMMAND with them
public_roms_root() {
    root=${VELKARN_TEST_ROMS:-$1/../shared/test-roms}
    # Shown without the "..", when the folder is there.
    (cd "$root" 2>/dev/null && pwd) || echo "$root"
}

public_roms_missing_note() {
    echo "SKIPPED: $1 $2 for want of the public test cartridges: they are not in $3${5:+ (missing: $5)}."
    echo "They are kept outside the repository. Point VELKARN_TEST_ROMS at the folder that holds them"
    echo "(cpu_instrs/, timing/, acid2/):  VELKARN_TEST_ROMS=/path/to/test-roms $4"
}
