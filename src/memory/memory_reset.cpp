// memory_reset: bank state, the plain page map, the controller chosen by the
// cartridge type, and the register bytes and VRAM the console's start-up
// program leaves.  It runs once; everything it does not set is zero from process
// start.
#include "cpu/cpu.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/mbc.h"
#include "memory/rom.h"
#include "memory/sound_length.h"
#include "memory/start_up_vram.h"
#include "memory/stores.h"
#include "video/palette.h"

// The map of a cartridge without a controller, where nothing answers at
// 0xA000-0xBFFF; controllers change only the write handlers of pages 0x0-0x7
// and both handlers of pages 0xA-0xB.
static void install_plain_map() {
    for (int page = 0x0; page <= 0x3; ++page) page_read_table[page] = read_rom0;
    for (int page = 0x4; page <= 0x7; ++page) page_read_table[page] = read_rom_bank;
    for (int page = 0x0; page <= 0x7; ++page) page_write_table[page] = write_ignore;
    page_read_table[0x8] = page_read_table[0x9] = read_vram;
    page_write_table[0x8] = page_write_table[0x9] = write_vram;
    page_read_table[0xA] = page_read_table[0xB] = read_open_bus;
    page_write_table[0xA] = page_write_table[0xB] = write_ignore;
    page_read_table[0xC] = page_read_table[0xD] = page_read_table[0xE] = read_wram;
    page_write_table[0xC] = page_write_table[0xD] = page_write_table[0xE] = write_wram;
    page_read_table[0xF] = read_high_page;
    page_write_table[0xF] = write_high_page;
}

// The register file as the start-up program leaves it, on the monochrome
// and the colour model: the timer stopped (TAC 0xF8), VBlank requested (IF
// 0xE1), the LCD in VBlank on line 0 with LY = LYC (STAT 0x85; the LCD's
// first step sets its own mode), the background palette 0xFC, which shows
// colours 1-3 as the darker three shades, and the sound registers as its
// start-up chime leaves them.  LCDC is lcd_reset's, DIV the timer's (it
// follows from the system counter); the rest start at 0.
struct start_value {
    uint8_t index, monochrome, colour;
};

constexpr start_value start_values[] = {
    {IO_JOYP, 0xCF, 0xCF}, {IO_SB, 0x00, 0x00}, {IO_SC, 0x7E, 0x7F}, 
    {IO_TAC, 0xF8, 0xF8},  {IO_IF, 0xE1, 0xE1},
    {0x10, 0x80, 0x80}, {0x11, 0xBF, 0xBF}, {0x12, 0xF3, 0xF3}, {0x13, 0xFF, 0xFF}, {0x14, 0xBF, 0xBF},
    {0x16, 0x3F, 0x3F}, {0x17, 0x00, 0x00}, {0x18, 0xFF, 0xFF}, {0x19, 0xBF, 0xBF},
    {0x1A, 0x7F, 0x7F}, {0x1B, 0xFF, 0xFF}, {0x1C, 0x9F, 0x9F}, {0x1D, 0xFF, 0xFF}, {0x1E, 0xBF, 0xBF},
    {0x20, 0xFF, 0xFF}, {0x21, 0x00, 0x00}, {0x22, 0x00, 0x00}, {0x23, 0xBF, 0xBF},
    {0x24, 0x77, 0x77}, {0x25, 0xF3, 0xF3}, {0x26, 0xF1, 0xF1},
    {IO_STAT, 0x85, 0x85}, {IO_DMA, 0xFF, 0x00}, {IO_BGP, 0xFC, 0xFC}, {IO_KEY1, 0x00, 0x00},
};

static void set_start_values() {
    bool colour = cart_colour_mode();
    for (const start_value& v : start_values) io_regs[v.index] = colour ? v.colour : v.monochrome;
}

int memory_reset() {
    rom_bank = 1;
    rom_window_place(1);
    ext_ram_window = nullptr;
    ext_ram_bank = 0;
    wram_window_place(1);
    vram_window_place(0);
    joypad_state = 0xFF;
    mbc1_upper = 0;
    mbc1_mode = 0;
    ime = 0;
    bg_palette_index = bg_palette_autoinc = 0;
    obj_palette_index = obj_palette_autoinc = 0;
    set_start_values();
    sound_reset();
    install_plain_map();
    mbc_install(cart_type());
    if (cart_colour_mode()) {
        page_read_table[0xD] = read_wram_bank;
        page_write_table[0xD] = write_wram_bank;
    } else {
        start_up_vram_fill();
    }
    bus_pages_changed(0x0, 0xF);  // the direct pages of the finished map
    return 1;
}
