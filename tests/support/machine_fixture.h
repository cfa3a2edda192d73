// Test support: cartridge images built in memory, a machine brought up on
// them exactly as at start-up, and paths of the built programs.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

std::vector<uint8_t> make_image(size_t size = 0x8000, uint8_t type = 0x00, bool colour = false);
// machine_power_off, load the image, machine_reset.
void boot_image(const std::vector<uint8_t>& image);
// Shorthand: a 32 KiB image of the given type and mode, booted.
void boot_blank(uint8_t type = 0x00, bool colour = false);
// VRAM emptied, as a game that clears it before it draws leaves it (the
// monochrome start-up program leaves the header's logo there).
void clear_vram();

std::string build_path(const std::string& relative);   // under the build tree
std::string source_path(const std::string& relative);  // under the source tree
// A public test cartridge, or "" when the collection is absent.
std::string public_rom_path(const std::string& relative);
// Whether the suite runs under CI (CI=true), where a missing public test
// cartridge is a failure rather than a skip.
bool on_ci();

// In a test body: the path of a public test cartridge in variable, or the
// test skips (fails under CI=true) when the cartridge is absent.
#define PUBLIC_ROM_OR_SKIP(variable, relative)                                      \
    std::string variable = public_rom_path(relative);                               \
    if (variable.empty()) {                                                         \
        if (on_ci()) FAIL() << "public test cartridge missing: " << (relative);      \
        GTEST_SKIP() << "public test cartridge not found: " << (relative);          \
    }
