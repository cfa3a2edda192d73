// Bank-controller state shared by the controllers, the RAM enable rule and
// the starting map of the external RAM pages.
#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/stores.h"

uint8_t rom_bank;
uint8_t ext_ram_bank;
uint8_t mbc1_mode;
uint16_t mbc1_upper;
uint16_t mbc1_saved_upper;
uint8_t mbc1_saved_ram_bank;
uint8_t mbc5_rom_bank_high;
uint8_t mbc_ram_enabled;
void (*mbc_map_ram_for_registers)();

// A cartridge whose header declares no RAM has none to enable: its pages
// keep reading 0xFF and ignoring writes.
void mbc_ram_enable_write(uint8_t value) {
    mbc_ram_enabled = (value & 0x0F) == 0x0A;
    if (mbc_ram_enabled) ext_ram_window_place(ext_ram_bank);
    else ext_ram_window_remove();
    mbc_map_ram_pages_by_enable();
}

void mbc_map_ram_pages_by_enable() {
    page_read_table[0xA] = page_read_table[0xB] = read_ext_ram;
    page_write_table[0xA] = page_write_table[0xB] = mbc_ram_enabled && ext_ram_window ? write_ext_ram : write_ignore;
    bus_pages_changed(0xA, 0xB);
}

void mbc_map_ram_pages() {
    page_read_table[0xA] = page_read_table[0xB] = read_ext_ram;
    page_write_table[0xA] = page_write_table[0xB] = write_ignore;
    bus_pages_changed(0xA, 0xB);
}

void mbc_clear_state() {
    rom_bank = ext_ram_bank = 0;
    mbc1_mode = 0;
    mbc1_upper = mbc1_saved_upper = 0;
    mbc1_saved_ram_bank = 0;
    mbc5_rom_bank_high = 0;
    mbc_ram_enabled = 0;
    mbc_map_ram_for_registers = nullptr;
    mbc3_clear_state();
}
