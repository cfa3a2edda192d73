// Bank controllers: the write handlers of pages 0x0-0x7 that set the ROM and
// external RAM banks, chosen from the cartridge type byte 0x147.
#pragma once
#include <cstdint>

extern uint8_t rom_bank;
extern uint8_t ext_ram_bank;
extern uint8_t mbc1_mode;
extern uint16_t mbc1_upper;
extern uint16_t mbc1_saved_upper;
extern uint8_t mbc1_saved_ram_bank;

// Installs the controller's handlers for cartridge type `type` into the page
// tables (pages 0x0-0x7 and 0xA-0xB); called by memory_reset.
void mbc_install(uint8_t type);
void mbc_clear_state();

// RAM enable, shared by MBC1, MBC3 and MBC5: low nibble 0xA places the RAM
// window on ext_ram_bank and lets pages 0xA-0xB be written; anything else
// removes the window and ignores writes.
void mbc_ram_enable_write(uint8_t value);
extern uint8_t mbc_ram_enabled;

// MBC3 (types 0x0F-0x13), in mbc3.cpp; with_clock for 0x0F and 0x10.
void mbc3_install(bool with_clock);
void mbc3_clear_state();
