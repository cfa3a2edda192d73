// memory_reset: bank state, the plain page map, the controller chosen by the
// cartridge type, and the few machine bytes the reset sets.  It runs once;
// everything it does not set is zero from process start.
#include "cpu/cpu.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/mbc.h"
#include "memory/rom.h"
#include "memory/stores.h"
#include "video/palette.h"

// The map of a cartridge without a controller; controllers change only the
// write handlers of pages 0x0-0x7 and both handlers of pages 0xA-0xB.
static void install_plain_map() {
    for (int page = 0x0; page <= 0x3; ++page) page_read_table[page] = read_rom0;
    for (int page = 0x4; page <= 0x7; ++page) page_read_table[page] = read_rom_bank;
    for (int page = 0x0; page <= 0x7; ++page) page_write_table[page] = write_ignore;
    page_read_table[0x8] = page_read_table[0x9] = read_vram;
    page_write_table[0x8] = page_write_table[0x9] = write_vram;
    page_read_table[0xA] = page_read_table[0xB] = read_zero;
    page_write_table[0xA] = page_write_table[0xB] = write_ignore;
    page_read_table[0xC] = page_read_table[0xD] = page_read_table[0xE] = read_wram;
    page_write_table[0xC] = page_write_table[0xD] = page_write_table[0xE] = write_wram;
    page_read_table[0xF] = read_high_page;
    page_write_table[0xF] = write_high_page;
}

int memory_reset() {
    rom_bank = 1;
    rom_window_place(1);
    hdma5_value = 0xFF;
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
    div_counter = 0;
    io_regs[IO_DIV] = 0;
    io_regs[IO_TAC] = 0;
    install_plain_map();
    mbc_install(cart_type());
    if (cart_colour_mode()) {
        page_read_table[0xD] = read_wram_bank;
        page_write_table[0xD] = write_wram_bank;
    }
    io_regs[IO_KEY1] = 0;
    bus_pages_changed(0x0, 0xF);  // the direct pages of the finished map
    return 1;
}
