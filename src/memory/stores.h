// The memory stores of the console and the bank windows into them, with the
// page handlers that serve plain memory (ROM, VRAM, external RAM, work RAM).
// The high page (OAM, I/O registers, HRAM, IE) is in high_page.h.
#pragma once
#include <cstdint>

constexpr unsigned VRAM_BANK_SIZE = 0x2000;
constexpr unsigned EXT_RAM_BANK_SIZE = 0x2000;
constexpr unsigned EXT_RAM_BANKS = 16;
constexpr unsigned WRAM_BANK_SIZE = 0x1000;

extern uint8_t vram[2 * VRAM_BANK_SIZE];
extern uint8_t ext_ram[EXT_RAM_BANKS * EXT_RAM_BANK_SIZE];
extern uint8_t wram[0x2000];
extern uint8_t wram_banks[7 * WRAM_BANK_SIZE];  // banks 1..7, bank n at (n-1)*4 KiB
extern uint8_t oam[160];
// Counts the changes to OAM: every writer of it (the CPU's stores, the DMA,
// a save-state load, a reset) bumps it when it changes a byte, so that the
// renderer can keep what it works out from OAM for as long as the count
// stands instead of comparing OAM with a copy on every line.  It starts at
// 1, so that a cache that has seen 0 has seen nothing.
extern uint32_t oam_changes;
inline void oam_changed() { ++oam_changes; }
extern uint8_t io_regs[80];  // 0xFF00..0xFF4F, byte n is register 0xFF00 + n
extern uint8_t hram[127];
extern uint8_t ie_register;
// Set by every write that reaches external RAM (battery saves watch it),
// and the count of those writes (the rewind ring's snapshots pass over
// external RAM while it stands).
extern uint8_t ext_ram_written;
extern uint64_t ext_ram_write_serial;

// When VRAM last changed, for whatever keeps something made from its
// contents: every write that reaches VRAM counts vram_write_serial up and
// leaves the count in the stamp of its 1 KiB block (blocks 0-7 bank 0, 8-15
// bank 1).  Something made when the serial was S is still what VRAM holds
// while the stamps of the blocks it was made from are at most S.
constexpr unsigned VRAM_BLOCK_SIZE = 0x400;
extern uint64_t vram_write_serial;
extern uint64_t vram_block_stamps[2 * VRAM_BANK_SIZE / VRAM_BLOCK_SIZE];
// The tile maps (0x9800-0x9FFF) are stamped finer as well, a stamp per map
// row of 32 bytes: rows 0-63 of bank 0 (the tile numbers), then the same
// rows of bank 1 (their attributes), so that a game drawing into one row of
// its map leaves what is made from the other rows standing.
constexpr unsigned VRAM_MAP_ROWS = 64;
extern uint64_t vram_map_row_stamps[2 * VRAM_MAP_ROWS];
inline unsigned vram_map_row_of(unsigned offset) { return (offset >> 7 & VRAM_MAP_ROWS) | (offset >> 5 & 63); }
// Stores a byte at offset (0..0x3FFF, bank 1 from 0x2000) as a write that
// reaches VRAM does, stamp and all.
inline void vram_store(unsigned offset, uint8_t value) {
    vram[offset] = value;
    uint64_t serial = ++vram_write_serial;
    vram_block_stamps[offset / VRAM_BLOCK_SIZE] = serial;
    if ((offset & 0x1800) == 0x1800) vram_map_row_stamps[vram_map_row_of(offset)] = serial;
}
// Every block changed at once: VRAM cleared, or put back from a saved state.
void vram_all_changed();

// Each window points at the first byte of the bank it shows.
// ext_ram_window is null while no external RAM bank is placed.
extern const uint8_t* rom_bank_window;
extern uint8_t* vram_bank_window;
extern uint8_t* ext_ram_window;
extern uint8_t* wram_bank_window;

// Index names for io_regs.
enum : uint8_t {
    IO_JOYP = 0x00, IO_SB = 0x01, IO_SC = 0x02, IO_DIV = 0x04, IO_TIMA = 0x05,
    IO_TMA = 0x06, IO_TAC = 0x07, IO_IF = 0x0F, IO_LCDC = 0x40, IO_STAT = 0x41,
    IO_SCY = 0x42, IO_SCX = 0x43, IO_LY = 0x44, IO_LYC = 0x45, IO_DMA = 0x46,
    IO_BGP = 0x47, IO_OBP0 = 0x48, IO_OBP1 = 0x49, IO_WY = 0x4A, IO_WX = 0x4B,
    IO_KEY1 = 0x4D, IO_VBK = 0x4F,
};

// Plain-memory page handlers.
uint8_t read_rom0(uint16_t address);
uint8_t read_rom_bank(uint16_t address);
uint8_t read_vram(uint16_t address);
uint8_t read_ext_ram(uint16_t address);
uint8_t read_zero(uint16_t address);
// Nothing drives the bus: 0xFF.
uint8_t read_open_bus(uint16_t address);
uint8_t read_wram(uint16_t address);
uint8_t read_wram_bank(uint16_t address);
void write_ignore(uint16_t address, uint8_t value);
void write_vram(uint16_t address, uint8_t value);
void write_ext_ram(uint16_t address, uint8_t value);
void write_wram(uint16_t address, uint8_t value);
void write_wram_bank(uint16_t address, uint8_t value);

// Window placement.  ROM banks wrap into the banks the image holds, as the
// console repeats a small image; RAM banks wrap into the banks the header
// declares, and with none declared no RAM window is placed.
void rom_window_place(unsigned bank);
void ext_ram_window_place(unsigned bank);
void ext_ram_window_remove();            // no bank placed: the bus reads 0xFF
void vram_window_place(unsigned bank);   // 0 or 1
void wram_window_place(unsigned bank);   // 1..7

// Resets the memory system and fills both page tables (once, at start-up).
int memory_reset();
// Returns every store, window and table of memory to its process-start value.
void memory_clear_state();
