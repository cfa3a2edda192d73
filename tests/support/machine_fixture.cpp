// Test support: in-memory cartridges and the machine booted on them.
#include "support/machine_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "host/machine.h"
#include "memory/rom.h"
#include "memory/stores.h"

// Builds cartridge images as zero-filled byte vectors and boots the global machine on them, so
// each boot replaces the state that the previous one left. The path helpers join names to
// build-time directories, except that the public cartridges' folder can come from the environment.
std::vector<uint8_t> make_image(size_t size, uint8_t type, bool colour) {
    std::vector<uint8_t> image(size, 0x00);
    // An image of 0x147 bytes or fewer stays all zero, since its last index would be below the
    // type byte.
    if (size > 0x147) {
        image[0x143] = colour ? 0x80 : 0x00;
        image[0x147] = type;
    }
    return image;
}

void boot_image(const std::vector<uint8_t>& image) {
    machine_power_off();
    rom_load_bytes(image.data(), image.size());
    machine_reset();
}

void boot_blank(uint8_t type, bool colour) { boot_image(make_image(0x8000, type, colour)); }

void clear_vram() {
    std::fill(std::begin(vram), std::end(vram), uint8_t{0});
    vram_all_changed();
}

std::string build_path(const std::string& relative) { return std::string(VELKARN_BINARY_DIR) + "/" + relative; }
std::string source_path(const std::string& relative) { return std::string(VELKARN_SOURCE_DIR) + "/" + relative; }

std::string public_rom_path(const std::string& relative) {
    const char* root = std::getenv("VELKARN_TEST_ROMS");
    std::string path = (root ? std::string(root) : source_path("../shared/test-roms")) + "/" + relative;
    // A file that exists but cannot be read also gives the empty string.
    return access(path.c_str(), R_OK) == 0 ? path : "";
}

bool on_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}
