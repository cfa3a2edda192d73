# Sourced by the scripts that run public test cartridges: finds the files
# they need in $VELKARN_TEST_ROMS or SOURCE_DIR/../shared/test-roms.
#   public_rom_path SOURCE_DIR RELATIVE_PATH
# prints the whole path; when the file is absent the script exits 77
# (skipped), unless CI=true, where that fails.
public_rom_path() {
    root=${VELKARN_TEST_ROMS:-$1/../shared/test-roms}
    if [ ! -f "$root/$2" ]; then
        if [ "${CI:-}" = "true" ]; then
            echo "public test cartridge missing: $root/$2" >&2
            exit 1
        fi
        echo "skipped: public test cartridge not found: $root/$2" >&2
        exit 77
    fi
    echo "$root/$2"
}
