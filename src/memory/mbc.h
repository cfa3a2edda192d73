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
extern uint8_t mbc5_rom_bank_high;  // MBC5's ninth ROM bank bit, 0 or 1

// Installs the controller's handlers for cartridge type `type` into the page
// tables (pages 0x0-0x7 and 0xA-0xB); called by memory_reset.
void mbc_install(uint8_t type);
void mbc_clear_state();

// RAM enable, shared by MBC1, MBC3 and MBC5: low nibble 0xA places the RAM
// window on ext_ram_bank and lets pages 0xA-0xB be written; anything else
// removes the window and ignores writes.
void mbc_ram_enable_write(uint8_t value);
extern uint8_t mbc_ram_enabled;
// Pages 0xA-0xB as every controller starts them: reads through the RAM
// window (none yet, so 0xFF), writes ignored until RAM is enabled.
void mbc_map_ram_pages();
// Pages 0xA-0xB of MBC1 and MBC5 as mbc_ram_enabled says: reads through the
// window, writes through it only while RAM is enabled and a bank is placed
// (a cartridge that declares no RAM has none).
void mbc_map_ram_pages_by_enable();

// The installed controller's map of pages 0xA-0xB for its registers as
// they stand (null without a controller): a machine state put back from a
// save state, registers and windows first, is completed by it.
extern void (*mbc_map_ram_for_registers)();

// MBC1 (types 0x01-0x03), in mbc1.cpp.
void mbc1_install();
// MBC2 (types 0x05, 0x06) with its 512 four-bit RAM entries, in mbc2.cpp.
void mbc2_install();
void mbc2_map_ram_pages();
// MBC5 (types 0x19-0x1E), in mbc5.cpp; with_rumble for 0x1C-0x1E, whose
// RAM bank bit 3 drives the motor instead of selecting a bank.
void mbc5_install(bool with_rumble);

// MBC3 (types 0x0F-0x13), in mbc3.cpp; with_clock for 0x0F and 0x10.
void mbc3_install(bool with_clock);
void mbc3_map_ram_pages();
// Whether the installed MBC3 has the clock, and the bank value 0x08-0x0C of
// the clock register shown at 0xA000-0xBFFF (0 while RAM is shown).
extern bool mbc3_has_clock;
extern uint8_t mbc3_clock_selected;
void mbc3_clear_state();
