// The address bus: sixteen 4 KiB pages, each with one read and one write
// handler.  Every access the CPU makes, and every access made on its behalf
// (OAM DMA, HDMA, interrupt entry), goes through these four operations.
// Which handler serves which page is chosen at reset from the cartridge type;
// the bank controllers later swap single entries.
#pragma once
#include <cstdint>

using bus_read_handler = uint8_t (*)(uint16_t address);
using bus_write_handler = void (*)(uint16_t address, uint8_t value);

extern bus_read_handler page_read_table[16];
extern bus_write_handler page_write_table[16];

inline uint8_t bus_read8(uint16_t address) {
    return page_read_table[address >> 12](address);
}

inline void bus_write8(uint16_t address, uint8_t value) {
    page_write_table[address >> 12](address, value);
}

// Two separate accesses, low byte first, wrapping at 0xFFFF.
inline uint16_t bus_read16(uint16_t address) {
    uint8_t low = bus_read8(address);
    uint8_t high = bus_read8(static_cast<uint16_t>(address + 1));
    return static_cast<uint16_t>(low | (high << 8));
}

inline void bus_write16(uint16_t address, uint16_t value) {
    bus_write8(address, static_cast<uint8_t>(value));
    bus_write8(static_cast<uint16_t>(address + 1), static_cast<uint8_t>(value >> 8));
}
