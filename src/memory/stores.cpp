// The memory stores, the bank windows and the plain-memory page handlers.
// Each handler is installed only on pages whose addresses it can take, so
// none of them checks its address: an access is one dispatch and one load.
#include "memory/stores.h"

#include <cstring>

#include "memory/bus.h"
#include "memory/rom.h"

bus_read_handler page_read_table[16];
bus_write_handler page_write_table[16];

uint8_t vram[2 * VRAM_BANK_SIZE];
uint8_t ext_ram[EXT_RAM_BANKS * EXT_RAM_BANK_SIZE];
uint8_t wram[0x2000];
uint8_t wram_banks[7 * WRAM_BANK_SIZE];
uint8_t oam[160];
uint8_t io_regs[80];
uint8_t hram[127];
uint8_t ie_register;
uint8_t ext_ram_written;

const uint8_t* rom_bank_window;
uint8_t* vram_bank_window;
uint8_t* ext_ram_window;
uint8_t* wram_bank_window;

uint8_t read_rom0(uint16_t address) { return rom_image[address]; }
uint8_t read_rom_bank(uint16_t address) { return rom_bank_window[address - 0x4000]; }
uint8_t read_vram(uint16_t address) { return vram_bank_window[address - 0x8000]; }

// With no bank placed the cartridge drives nothing and the bus reads 0xFF.
uint8_t read_ext_ram(uint16_t address) {
    return ext_ram_window ? ext_ram_window[address - 0xA000] : 0xFF;
}

uint8_t read_zero(uint16_t) { return 0; }
uint8_t read_wram(uint16_t address) { return wram[address & 0x1FFF]; }
uint8_t read_wram_bank(uint16_t address) { return wram_bank_window[address & 0x0FFF]; }

void write_ignore(uint16_t, uint8_t) {}
void write_vram(uint16_t address, uint8_t value) { vram_bank_window[address - 0x8000] = value; }
void write_ext_ram(uint16_t address, uint8_t value) {
    ext_ram_window[address - 0xA000] = value;
    ext_ram_written = 1;
}
void write_wram(uint16_t address, uint8_t value) { wram[address & 0x1FFF] = value; }
void write_wram_bank(uint16_t address, uint8_t value) { wram_bank_window[address & 0x0FFF] = value; }

void rom_window_place(unsigned bank) {
    rom_bank_window = rom_image + static_cast<size_t>(bank % rom_padded_banks) * ROM_BANK_SIZE;
}

void ext_ram_window_place(unsigned bank) {
    ext_ram_window = ext_ram + (bank % EXT_RAM_BANKS) * EXT_RAM_BANK_SIZE;
}

void vram_window_place(unsigned bank) { vram_bank_window = vram + (bank & 1) * VRAM_BANK_SIZE; }
void wram_window_place(unsigned bank) { wram_bank_window = wram_banks + (bank - 1) * WRAM_BANK_SIZE; }

void memory_clear_state() {
    for (auto& entry : page_read_table) entry = nullptr;
    for (auto& entry : page_write_table) entry = nullptr;
    std::memset(vram, 0, sizeof vram);
    std::memset(ext_ram, 0, sizeof ext_ram);
    std::memset(wram, 0, sizeof wram);
    std::memset(wram_banks, 0, sizeof wram_banks);
    std::memset(oam, 0, sizeof oam);
    std::memset(io_regs, 0, sizeof io_regs);
    std::memset(hram, 0, sizeof hram);
    ie_register = 0;
    ext_ram_written = 0;
    rom_bank_window = nullptr;
    vram_bank_window = nullptr;
    ext_ram_window = nullptr;
    wram_bank_window = nullptr;
}
