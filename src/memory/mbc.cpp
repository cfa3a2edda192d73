// The type table: which bank controller a cartridge type byte (0x147) gets.
// memory_reset installs the plain map first; a controller then takes over
// the write handlers of pages 0x0-0x7 and both handlers of pages 0xA-0xB.
// Types not named here keep the plain map: ROM is read-only and 0xA000-
// 0xBFFF reads 0xFF.
#include "memory/mbc.h"

void mbc_install(uint8_t type) {
    switch (type) {
    case 0x01: case 0x02: case 0x03:  // MBC1, +RAM, +RAM+battery
        mbc1_install();
        mbc_map_ram_for_registers = mbc_map_ram_pages_by_enable;
        break;
    case 0x05: case 0x06:  // MBC2, +battery
        mbc2_install();
        mbc_map_ram_for_registers = mbc2_map_ram_pages;
        break;
    case 0x0F: case 0x10:  // MBC3+timer+battery, +timer+RAM+battery
    case 0x11: case 0x12: case 0x13:  // MBC3, +RAM, +RAM+battery
        mbc3_install(type == 0x0F || type == 0x10);
        mbc_map_ram_for_registers = mbc3_map_ram_pages;
        break;
    case 0x19: case 0x1A: case 0x1B:  // MBC5, +RAM, +RAM+battery
    case 0x1C: case 0x1D: case 0x1E:  // MBC5+rumble, +RAM, +RAM+battery
        mbc5_install(type >= 0x1C);
        mbc_map_ram_for_registers = mbc_map_ram_pages_by_enable;
        break;
    default:
        mbc_map_ram_for_registers = nullptr;
        break;
    }
}
