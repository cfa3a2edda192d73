// The memory stores, the bank windows and the plain-memory page handlers,
// and the direct pages derived from them.  Each handler is installed only on
// pages whose addresses it can take, so none of them checks its address: an
// access is one dispatch and one load, or only the load on a direct page.
#include "memory/stores.h"

#include <cstring>

#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/oam_dma.h"
#include "memory/plain_schedule.h"
#include "memory/rom.h"
#include "video/lcd.h"

bus_read_handler page_read_table[16];
bus_write_handler page_write_table[16];
uintptr_t page_read_direct[16];
uintptr_t page_write_direct[16];
uint8_t bus_hram_direct;

uint8_t vram[2 * VRAM_BANK_SIZE];
uint8_t ext_ram[EXT_RAM_BANKS * EXT_RAM_BANK_SIZE];
uint8_t wram[0x2000];
uint8_t wram_banks[7 * WRAM_BANK_SIZE];
uint8_t oam[160];
uint32_t oam_changes = 1;  // 0 is what a table never built has seen
uint8_t io_regs[80];
uint8_t hram[127];
uint8_t ie_register;
uint8_t ext_ram_written;
uint64_t ext_ram_write_serial;
uint64_t vram_write_serial;
uint64_t vram_block_stamps[2 * VRAM_BANK_SIZE / VRAM_BLOCK_SIZE];
uint64_t vram_map_row_stamps[2 * VRAM_MAP_ROWS];

const uint8_t* rom_bank_window;
uint8_t* vram_bank_window;
uint8_t* ext_ram_window;
uint8_t* wram_bank_window;

uint8_t read_rom0(uint16_t address) { return rom_image[address]; }
uint8_t read_rom_bank(uint16_t address) { return rom_bank_window[address - 0x4000]; }
// The CPU reads 0xFF from VRAM while the LCD draws from it.
uint8_t read_vram(uint16_t address) { return lcd_vram_locked() ? 0xFF : vram_bank_window[address - 0x8000]; }

// With no bank placed the cartridge drives nothing and the bus reads 0xFF.
uint8_t read_ext_ram(uint16_t address) {
    return ext_ram_window ? ext_ram_window[address - 0xA000] : 0xFF;
}

uint8_t read_zero(uint16_t) { return 0; }
uint8_t read_open_bus(uint16_t) { return 0xFF; }
uint8_t read_wram(uint16_t address) { return wram[address & 0x1FFF]; }
uint8_t read_wram_bank(uint16_t address) { return wram_bank_window[address & 0x0FFF]; }

void write_ignore(uint16_t, uint8_t) {}
// A write to VRAM while the LCD draws from it is lost.
void write_vram(uint16_t address, uint8_t value) {
    if (!lcd_vram_write_locked()) vram_store(static_cast<unsigned>(vram_bank_window - vram) + (address - 0x8000u), value);
}

// The serial only ever counts up, so nothing made before this call matches.
void vram_all_changed() {
    ++vram_write_serial;
    for (uint64_t& stamp : vram_block_stamps) stamp = vram_write_serial;
    for (uint64_t& stamp : vram_map_row_stamps) stamp = vram_write_serial;
}
void write_ext_ram(uint16_t address, uint8_t value) {
    ext_ram_window[address - 0xA000] = value;
    ext_ram_written = 1;
    ++ext_ram_write_serial;
}
void write_wram(uint16_t address, uint8_t value) { wram[address & 0x1FFF] = value; }
void write_wram_bank(uint16_t address, uint8_t value) { wram_bank_window[address & 0x0FFF] = value; }

// The direct entry of a page whose byte at address a is store[a - first]
// (first is the address that store[0] serves); 0 without a store.
static uintptr_t origin(const uint8_t* store, unsigned first) {
    return store ? reinterpret_cast<uintptr_t>(store) - first : 0;
}

// Each plain handler, read backwards: the store and the address of its first
// byte.  read_wram serves address & 0x1FFF, so page 0xE starts wram again.
// VRAM is not plain: the LCD locks it while it draws.
static uintptr_t read_direct(unsigned page) {
    bus_read_handler read = page_read_table[page];
    unsigned start = page << 12;
    if (read == read_rom0) return origin(rom_image, 0x0000);
    if (read == read_rom_bank) return origin(rom_bank_window, 0x4000);
    if (read == read_ext_ram) return origin(ext_ram_window, 0xA000);
    if (read == read_wram) return origin(wram, start & ~0x1FFFu);
    if (read == read_wram_bank) return origin(wram_bank_window, start);
    return 0;
}

// While an OAM DMA copy runs, work RAM is written through its handlers, so
// that the bus brings the copy up to the write first (oam_dma.h).
static uintptr_t write_direct(unsigned page) {
    if (oam_dma_running()) return 0;
    bus_write_handler write = page_write_table[page];
    unsigned start = page << 12;
    if (write == write_wram) return origin(wram, start & ~0x1FFFu);
    if (write == write_wram_bank) return origin(wram_bank_window, start);
    return 0;
}

// The plain schedule has no direct page and no direct HRAM: every access
// goes through its page's handler.
void bus_pages_changed(unsigned first, unsigned last) {
    for (unsigned page = first; page <= last; ++page) {
        page_read_direct[page] = plain_schedule ? 0 : read_direct(page);
        page_write_direct[page] = plain_schedule ? 0 : write_direct(page);
    }
    bus_hram_direct = !plain_schedule && page_read_table[0xF] == read_high_page && page_write_table[0xF] == write_high_page;
}

void rom_window_place(unsigned bank) {
    rom_bank_window = rom_image + static_cast<size_t>(bank % rom_padded_banks) * ROM_BANK_SIZE;
    bus_pages_changed(0x4, 0x7);
}

// A bank number past the RAM the header declares wraps into it, as the
// controller's bank lines beyond the RAM's go nowhere; without RAM no bank
// is placed.
void ext_ram_window_place(unsigned bank) {
    unsigned banks = cart_ram_banks();
    ext_ram_window = banks ? ext_ram + (bank % banks) * EXT_RAM_BANK_SIZE : nullptr;
    bus_pages_changed(0xA, 0xB);
}

void ext_ram_window_remove() {
    ext_ram_window = nullptr;
    bus_pages_changed(0xA, 0xB);
}

void vram_window_place(unsigned bank) {
    vram_bank_window = vram + (bank & 1) * VRAM_BANK_SIZE;
    bus_pages_changed(0x8, 0x9);
}

void wram_window_place(unsigned bank) {
    wram_bank_window = wram_banks + (bank - 1) * WRAM_BANK_SIZE;
    bus_pages_changed(0xD, 0xD);
}

void memory_clear_state() {
    for (auto& entry : page_read_table) entry = nullptr;
    for (auto& entry : page_write_table) entry = nullptr;
    std::memset(vram, 0, sizeof vram);
    vram_all_changed();
    std::memset(ext_ram, 0, sizeof ext_ram);
    std::memset(wram, 0, sizeof wram);
    std::memset(wram_banks, 0, sizeof wram_banks);
    std::memset(oam, 0, sizeof oam);
    oam_changed();
    std::memset(io_regs, 0, sizeof io_regs);
    std::memset(hram, 0, sizeof hram);
    ie_register = 0;
    ext_ram_written = 0;
    rom_bank_window = nullptr;
    vram_bank_window = nullptr;
    ext_ram_window = nullptr;
    wram_bank_window = nullptr;
    bus_pages_changed(0x0, 0xF);
}
