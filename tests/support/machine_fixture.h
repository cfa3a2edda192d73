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

std::string build_path(const std::string& relative);   // under the build tree
std::string source_path(const std::string& relative);  // under the source tree
// A public test cartridge, or "" when the collection is absent.
std::string public_rom_path(const std::string& relative);
