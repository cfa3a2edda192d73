// MBC5: RAM enable at 0x0000-0x1FFF, the low eight ROM bank bits at 0x2000-
// 0x2FFF, the ninth at 0x3000-0x3FFF (so 512 banks, 8 MiB, can be reached),
// the RAM bank at 0x4000-0x5FFF.  Every bank value counts as written: 0
// selects bank 0 and no mask is applied beyond the wrap into the image.
// Each register area is a whole number of pages, so each has its own handler.
#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/stores.h"

static void mbc5_place_rom() { rom_window_place(mbc5_rom_bank_high * 256u + rom_bank); }

static void mbc5_write_ram_enable(uint16_t, uint8_t value) { mbc_ram_enable_write(value); }

static void mbc5_write_bank(uint16_t, uint8_t value) {
    rom_bank = value;
    mbc5_place_rom();
}

static void mbc5_write_bank_high(uint16_t, uint8_t value) {
    mbc5_rom_bank_high = value & 1;
    mbc5_place_rom();
}

// The RAM window is placed whether RAM is enabled or not.
static void mbc5_select_ram_bank(uint8_t bank) {
    ext_ram_bank = bank;
    ext_ram_window_place(bank);
}

static void mbc5_write_ram_bank(uint16_t, uint8_t value) { mbc5_select_ram_bank(value & 0x0F); }

// On rumble cartridges bit 3 of the same register switches the motor; only
// bits 0-2 choose the bank, so a game that rumbles keeps its RAM in view.
static void mbc5_write_rumble_ram_bank(uint16_t, uint8_t value) { mbc5_select_ram_bank(value & 0x07); }

void mbc5_install(bool with_rumble) {
    page_write_table[0x0] = page_write_table[0x1] = mbc5_write_ram_enable;
    page_write_table[0x2] = mbc5_write_bank;
    page_write_table[0x3] = mbc5_write_bank_high;
    page_write_table[0x4] = page_write_table[0x5] = with_rumble ? mbc5_write_rumble_ram_bank : mbc5_write_ram_bank;
    page_write_table[0x6] = page_write_table[0x7] = write_ignore;
    mbc_map_ram_pages();
}
