// MBC2: the controller with RAM of its own, 512 entries of four bits at
// 0xA000-0xA1FF, kept in the first 512 bytes of ext_ram so that battery
// saves hold it like any other cartridge RAM.  Its one register area is
// 0x0000-0x3FFF, split by address bit 8: clear, RAM enable (low nibble 0xA)
// or disable; set, the ROM bank from the low four bits.
#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/stores.h"

constexpr uint16_t MBC2_RAM_END = 0xA200;

// Only the low nibble of an entry exists; past the 512 entries nothing
// answers and the read gives 0.
static uint8_t mbc2_read_ram(uint16_t address) {
    return address < MBC2_RAM_END ? ext_ram[address - 0xA000] & 0x0F : 0;
}

static void mbc2_write_ram(uint16_t address, uint8_t value) {
    if (address >= MBC2_RAM_END) return;
    ext_ram[address - 0xA000] = value & 0x0F;
    ext_ram_written = 1;
    ++ext_ram_write_serial;
}

// Enabled, page 0xA holds the entries and page 0xB reads 0; disabled, both
// pages behave as any controller's disabled RAM: no window, reads 0xFF,
// writes lost.
void mbc2_map_ram_pages() {
    if (mbc_ram_enabled) {
        page_read_table[0xA] = mbc2_read_ram;
        page_write_table[0xA] = mbc2_write_ram;
        page_read_table[0xB] = read_zero;
        page_write_table[0xB] = write_ignore;
        bus_pages_changed(0xA, 0xB);
    } else {
        mbc_map_ram_pages();
    }
}

static void mbc2_ram_enable_write(uint8_t value) {
    mbc_ram_enable_write(value);
    mbc2_map_ram_pages();
}

// The low four bits are the bank.  As on the other controllers only a
// written 0 becomes bank 1 (0x10 keeps no bank bits and selects bank 0);
// no mask beyond the wrap into the image.
static void mbc2_write_low(uint16_t address, uint8_t value) {
    if (!(address & 0x0100)) {
        mbc2_ram_enable_write(value);
        return;
    }
    unsigned bank = value == 0 ? 1u : value & 0x0Fu;
    rom_bank = static_cast<uint8_t>(bank);
    rom_window_place(bank);
}

void mbc2_install() {
    for (int page = 0x0; page <= 0x3; ++page) page_write_table[page] = mbc2_write_low;
    mbc_map_ram_pages();
}
