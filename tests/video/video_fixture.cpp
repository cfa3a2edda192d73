// Test support for the renderers (video_fixture.h).
#include "video/video_fixture.h"

#include <cstring>

#include "cpu/cpu.h"
#include "memory/rom.h"
#include "support/machine_fixture.h"
#include "video/palette.h"

// The reset converted its start-up colours in the format of that moment;
// they are made again in this one.  The renderers' tests draw on an empty
// VRAM.
void boot_video(bool colour) {
    boot_blank(0x00, colour);
    clear_vram();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    palette_reset();
}

// Background colour n (0..31) has red n and green 1, object colour n red n
// and green 2: 64 different native pixels, none of them 0.
void boot_colour_video() {
    boot_video(true);
    for (unsigned which = 0; which < 2; ++which) {
        palette_which port = which ? PALETTE_OBJ : PALETTE_BG;
        // Bit 7 of the index makes it step on after each data write, so the 64 writes below fill
        // all 32 colours from entry 0.
        palette_index_write(port, 0x80);
        for (unsigned n = 0; n < 32; ++n) {
            // The low byte goes first: object colour 5 is 5 | 2 << 5 = 0x0045, written as 0x45,
            // then 0x00.
            unsigned colour = n | ((which + 1) << 5);
            palette_data_write(port, static_cast<uint8_t>(colour & 0xFF));
            palette_data_write(port, static_cast<uint8_t>(colour >> 8));
        }
    }
}

// VRAM is written as the bus writes it, so that what the renderers keep of
// it follows.
static void put_row(unsigned at, const std::string& row) {
    // Bit 0 of each digit goes to the low plane and bit 1 to the high one, leftmost pixel in bit
    // 7: "20000001" gives low 0x01, high 0x80.
    uint8_t low = 0, high = 0;
    for (int k = 0; k < 8; ++k) {
        unsigned c = static_cast<unsigned>(row[k] - '0');
        low = static_cast<uint8_t>(low | ((c & 1) << (7 - k)));
        high = static_cast<uint8_t>(high | (((c >> 1) & 1) << (7 - k)));
    }
    vram_store(at, low);
    vram_store(at + 1, high);
}

// rows_text needs 64 characters, row after row with no separators; row 3 is characters 24 to 31
// and lands at offset + 6.
void put_tile(unsigned offset, const std::string& rows_text, unsigned bank) {
    for (unsigned r = 0; r < 8; ++r) put_row(bank * VRAM_BANK_SIZE + offset + 2 * r, rows_text.substr(8 * r, 8));
}

void put_tile_rows(unsigned offset, const std::string& row, unsigned bank) {
    for (unsigned r = 0; r < 8; ++r) put_row(bank * VRAM_BANK_SIZE + offset + 2 * r, row);
}

void put_map(unsigned map_offset, unsigned row, unsigned column, uint8_t tile, uint8_t attributes) {
    unsigned at = map_offset + row * 32 + column;
    vram_store(at, tile);
    vram_store(VRAM_BANK_SIZE + at, attributes);
}

void put_sprite(unsigned entry, uint8_t y, uint8_t x, uint8_t tile, uint8_t attributes) {
    oam[4 * entry] = y;
    oam[4 * entry + 1] = x;
    oam[4 * entry + 2] = tile;
    oam[4 * entry + 3] = attributes;
    // The stores above bypass the bus, so the change count is moved here; otherwise the renderer
    // could draw from what it kept of the old entries.
    oam_changed();
}

std::string line_text(uint8_t ly) {
    std::string text;
    const uint16_t* line = frame_buffer + ly * SCREEN_WIDTH;
    bool colour = cart_colour_mode();
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        char label = '?';
        // The loop does not stop at a match, so where palette entries share a pixel value the
        // highest n gives the letter, and background wins over object at the same n.
        for (unsigned n = 0; n < (colour ? 32u : 4u); ++n) {
            if (colour && line[x] == cgb_bg_colours[n]) label = bg(n / 4, n % 4);
            else if (colour && line[x] == cgb_obj_colours[n]) label = obj(n / 4, n % 4);
            else if (!colour && line[x] == dmg_shades[n]) label = static_cast<char>('0' + n);
        }
        text.push_back(label);
    }
    return text;
}

void lcd_line_alone(void (*at)(unsigned index)) {
    lcd_line_begin();
    if (at) at(0);
    uint32_t boundary;
    unsigned index = 0;
    for (;;) {
        boundary = lcd_boundary();
        // The counter is only ever moved forward, so a callback that has already run it past the
        // next boundary keeps its cycles.
        if (cpu_regs.cycle_counter < boundary) cpu_regs.cycle_counter = boundary;
        if (!lcd_boundary_reached()) break;
        if (at) at(++index);
    }
    // The boundary that ends the line leaves the loop before its callback, so it is reported here.
    if (at) at(3);
    // Cycles beyond the line's end carry over into the next line.
    cpu_regs.cycle_counter -= boundary;
}

void at_line(uint8_t ly) {
    // WY is read here, so a test sets it before calling this or draw_line.
    ly_counter = ly;
    window_y_reached = ly >= io_regs[IO_WY];
}

std::string draw_line(uint8_t ly) {
    at_line(ly);
    render_line_dmg();
    return line_text(ly);
}

std::string repeat(const std::string& pattern, size_t length) {
    // The pattern must not be empty, or the text never grows; "0123" to length 10 is built to 12
    // and cut.
    std::string text;
    while (text.size() < length) text += pattern;
    return text.substr(0, length);
}
