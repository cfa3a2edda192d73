// MBC3: a 7-bit ROM bank at 0x2000-0x3FFF, RAM enable at 0x0000-0x1FFF, the
// RAM bank at 0x4000-0x5FFF and, on the types with a clock (0x0F, 0x10), the
// real-time clock: bank values 0x08-0x0C put the clock registers S, M, H, DL
// and DH in place of RAM at 0xA000-0xBFFF, and 0x00 then 0x01 written to
// 0x6000-0x7FFF latches the time into them.  Without a clock the values
// 0x08-0x0C select RAM banks by their low two bits.
#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/stores.h"

bool mbc3_has_clock;
uint8_t mbc3_clock_selected;

static uint8_t read_clock(uint16_t) { return rtc_read(mbc3_clock_selected - 0x08u); }
static uint8_t read_clock_disabled(uint16_t) { return 0xFF; }

static void write_clock(uint16_t, uint8_t value) { rtc_write(mbc3_clock_selected - 0x08u, value); }

// Pages 0xA-0xB show RAM through the window, or the selected clock
// register; either is written only while RAM is enabled, and a disabled
// clock reads as nothing driving the bus.
void mbc3_map_ram_pages() {
    bool enabled = mbc_ram_enabled;
    bus_read_handler read = read_ext_ram;
    bus_write_handler write = enabled && ext_ram_window ? write_ext_ram : write_ignore;
    if (mbc3_clock_selected) {
        read = enabled ? read_clock : read_clock_disabled;
        write = enabled ? write_clock : write_ignore;
    }
    page_read_table[0xA] = page_read_table[0xB] = read;
    page_write_table[0xA] = page_write_table[0xB] = write;
    bus_pages_changed(0xA, 0xB);
}

// A written 0 selects bank 1; 0x80 has no bank bits and selects bank 0.
static void mbc3_write_low(uint16_t address, uint8_t value) {
    if (address < 0x2000) {
        mbc_ram_enable_write(value);
        mbc3_map_ram_pages();
        return;
    }
    unsigned bank = value == 0 ? 1u : value & 0x7Fu;
    bank &= rom_bank_mask;
    rom_bank = static_cast<uint8_t>(bank);
    rom_window_place(bank);
}

// The RAM window is placed on every write here, enabled or not.
static void mbc3_write_high(uint16_t address, uint8_t value) {
    if (address < 0x6000) {
        mbc3_clock_selected = mbc3_has_clock && value >= 0x08 && value <= 0x0C ? value : 0;
        if (!mbc3_clock_selected) ext_ram_bank = value & 3;
    } else if (mbc3_has_clock) {
        rtc_latch_write(value);
    }
    ext_ram_window_place(ext_ram_bank);
    mbc3_map_ram_pages();
}

void mbc3_install(bool with_clock) {
    mbc3_has_clock = with_clock;
    mbc3_clock_selected = 0;
    for (int page = 0x0; page <= 0x3; ++page) page_write_table[page] = mbc3_write_low;
    for (int page = 0x4; page <= 0x7; ++page) page_write_table[page] = mbc3_write_high;
    mbc_map_ram_pages();
    if (with_clock) rtc_start();
}

void mbc3_clear_state() {
    mbc3_has_clock = false;
    mbc3_clock_selected = 0;
    rtc_clear_state();
}
