// Support for the bank controller tests: images whose every 16 KiB bank
// carries its own number, RAM banks marked the same way, and what the two
// windows show through the bus.
#pragma once
#include <cstdint>
#include <vector>

// Offset in each ROM bank of its number (low byte, then high byte).
constexpr uint16_t ROM_BANK_MARK = 0x0010;
// What 0xA000 reads when no RAM bank is in view.
constexpr int NO_RAM_BANK = -1;

// Header byte 0x149 of 128 KiB of RAM: all 16 banks of ext_ram.
constexpr uint8_t RAM_SIZE_128K = 0x04;
// An image of `banks` 16 KiB banks of the given type, each marked, with the
// RAM size code in its header.
std::vector<uint8_t> marked_image(unsigned banks, uint8_t type, bool colour = false,
                                  uint8_t ram_size_code = RAM_SIZE_128K);
// Boots marked_image and marks the first byte of each of the 16 RAM banks.
void boot_marked(unsigned banks, uint8_t type, uint8_t ram_size_code = RAM_SIZE_128K);
// The number of the ROM bank shown at 0x4000-0x7FFF.
unsigned shown_rom_bank();
// The number of the RAM bank shown at 0xA000 (as marked), or NO_RAM_BANK.
int shown_ram_bank();
