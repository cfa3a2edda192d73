// MBC1: RAM enable at 0x0000-0x1FFF, the five low ROM bank bits at 0x2000-
// 0x3FFF, a two-bit register at 0x4000-0x5FFF and the banking mode at
// 0x6000-0x7FFF.  The two-bit register is kept as two latches, one per
// mode: in ROM banking mode it gives ROM bank bits 5-6 and RAM bank 0 is
// shown, in RAM banking mode it gives the RAM bank and the upper ROM bits
// are 0.  Switching modes brings back the value last written in that mode.
#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/rom.h"
#include "memory/stores.h"

// Only a written 0 becomes bank 1, before the mask: 0x20, 0x40 and 0x60 keep
// no low bits and select bank 0 of their upper-bit group.  The mask is that
// of a ROM chip large enough for the image, so every bank the image holds
// can be reached.
static void mbc1_write_low(uint16_t address, uint8_t value) {
    if (address < 0x2000) {
        mbc_ram_enable_write(value);
        return;
    }
    unsigned low = value == 0 ? 1u : value & 0x1Fu;
    low &= rom_bank_mask;
    rom_bank = static_cast<uint8_t>(low);
    rom_window_place(rom_bank + mbc1_upper);
}

// Both windows are placed on every write here, the RAM window whether RAM
// is enabled or not (a disabled RAM then reads its bank but takes no write).
static void mbc1_write_high(uint16_t address, uint8_t value) {
    if (address < 0x6000) {
        if (mbc1_mode == 0) mbc1_upper = mbc1_saved_upper = static_cast<uint16_t>((value & 3) * 32);
        else ext_ram_bank = mbc1_saved_ram_bank = value & 3;
    } else {
        mbc1_mode = value & 1;
        mbc1_upper = mbc1_mode ? 0 : mbc1_saved_upper;
        ext_ram_bank = mbc1_mode ? mbc1_saved_ram_bank : 0;
    }
    rom_window_place(rom_bank + mbc1_upper);
    ext_ram_window_place(ext_ram_bank);
}

void mbc1_install() {
    for (int page = 0x0; page <= 0x3; ++page) page_write_table[page] = mbc1_write_low;
    for (int page = 0x4; page <= 0x7; ++page) page_write_table[page] = mbc1_write_high;
    mbc_map_ram_pages();
}
