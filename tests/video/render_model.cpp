// The pixel-by-pixel model of the scanline renderers (render_model.h).
#include "video/render_model.h"

#include <algorithm>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"

namespace {

unsigned colour_number(unsigned bank, unsigned tile_address, unsigned row, unsigned bit) {
    const uint8_t* bytes = vram + bank * VRAM_BANK_SIZE + tile_address + 2 * row;
    return ((bytes[0] >> bit) & 1) | (((bytes[1] >> bit) & 1) << 1);
}

// VRAM offset of background/window tile n.
unsigned tile_address(unsigned n) {
    if (io_regs[IO_LCDC] & 0x10) return n * 16;
    return n >= 128 ? n * 16 : 0x1000 + n * 16;
}

uint16_t shade(uint8_t palette_register, unsigned colour) { return dmg_shades[(palette_register >> (2 * colour)) & 3]; }

bool window_shown() { return (io_regs[IO_LCDC] & 0x20) && ly_counter >= io_regs[IO_WY] && io_regs[IO_WX] <= 166; }

// One map tile at screen column x: map is the row's offset, h the map
// pixel column, row the pixel row.  Returns false when the tile is not in
// the pass; otherwise its colour number and attribute.
bool map_pixel(unsigned map, unsigned h, unsigned row, uint8_t priority, uint8_t force, unsigned& colour,
               uint8_t& attributes) {
    bool colour_mode = cart_colour_mode();
    unsigned at = map + h / 8;
    attributes = colour_mode ? vram[VRAM_BANK_SIZE + at] : 0;
    if (colour_mode && !force && (attributes & 0x80) != priority) return false;
    unsigned r = (attributes & 0x40) ? row ^ 7 : row;
    unsigned bit = (attributes & 0x20) ? h & 7 : 7 - (h & 7);
    colour = colour_number((attributes & 0x08) ? 1 : 0, tile_address(vram[at]), r, bit);
    return true;
}

void background(model_line& line, uint8_t priority, uint8_t force) {
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    unsigned map = ((io_regs[IO_LCDC] & 0x08) ? 0x1C00 : 0x1800) + (v / 8) * 32;
    for (unsigned x = 0; x < SCREEN_WIDTH; ++x) {
        unsigned colour;
        uint8_t attributes;
        if (!map_pixel(map, (io_regs[IO_SCX] + x) & 0xFF, v & 7, priority, force, colour, attributes)) continue;
        if (colour == 0) continue;
        line.pixels[x] = cart_colour_mode() ? cgb_bg_colours[(attributes & 7) * 4 + colour] : shade(io_regs[IO_BGP], colour);
    }
}

void window(model_line& line, uint8_t priority, uint8_t force) {
    if (!window_shown()) return;
    unsigned w = ly_counter - io_regs[IO_WY];
    unsigned map = ((io_regs[IO_LCDC] & 0x40) ? 0x1C00 : 0x1800) + ((w / 8) % 32) * 32;
    for (int i = 0; i <= 166 - io_regs[IO_WX]; ++i) {
        int x = io_regs[IO_WX] - 7 + i;
        unsigned colour;
        uint8_t attributes;
        if (x < 0 || !map_pixel(map, static_cast<unsigned>(i), w & 7, priority, force, colour, attributes)) continue;
        line.pixels[x] = cart_colour_mode() ? cgb_bg_colours[(attributes & 7) * 4 + colour] : shade(io_regs[IO_BGP], colour);
    }
}

}  // namespace

void model_sprites(model_line& line, uint8_t priority, uint8_t force) {
    uint8_t lcdc = io_regs[IO_LCDC];
    if (!(lcdc & 0x02)) return;
    bool colour_mode = cart_colour_mode();
    unsigned height = (lcdc & 0x04) ? 16 : 8;
    for (unsigned entry = 0; entry < 40; ++entry) {
        const uint8_t* e = oam + 4 * entry;
        unsigned y = (e[0] - 16u) & 0xFF;
        if (ly_counter < y || ly_counter > y + height - 1) continue;
        unsigned x = (e[1] - 8u) & 0xFF;
        uint8_t attributes = e[3];
        if (!(colour_mode && force) && (attributes & 0x80) != priority) continue;
        if (x > 159) continue;
        unsigned row = ly_counter - y;
        if (attributes & 0x40) row ^= height - 1;
        unsigned tile = height == 16 ? e[2] & 0xFE : e[2];
        unsigned bank = colour_mode && (attributes & 0x08) ? 1 : 0;
        for (unsigned p = 0; p < 8; ++p) {
            unsigned bit = (attributes & 0x20) ? p : 7 - p;
            unsigned colour = colour_number(bank, tile * 16, row, bit);
            if (colour == 0 || x + p > 159) continue;
            if (colour_mode) line.pixels[x + p] = cgb_obj_colours[(attributes & 7) * 4 + colour];
            else line.pixels[x + p] = shade(io_regs[(attributes & 0x10) ? IO_OBP1 : IO_OBP0], colour);
        }
    }
}

void model_background_cgb(model_line& line, uint8_t priority, uint8_t force) { background(line, priority, force); }
void model_window_cgb(model_line& line, uint8_t priority, uint8_t force) { window(line, priority, force); }

model_line model_draw_line() {
    model_line line;
    uint8_t lcdc = io_regs[IO_LCDC];
    if (!cart_colour_mode()) {
        std::fill(line.pixels, line.pixels + SCREEN_WIDTH, shade(io_regs[IO_BGP], 0));
        if (!(lcdc & 0x80)) return line;
        model_sprites(line, 0x80, 0);
        if (lcdc & 0x01) background(line, 0, 1);
        window(line, 0, 1);
        model_sprites(line, 0, 0);
        return line;
    }
    std::fill(line.pixels, line.pixels + SCREEN_WIDTH, cgb_bg_colours[0]);
    if (!(lcdc & 0x80)) return line;
    uint8_t p = (lcdc & 0x01) ? 0x80 : 0x81;
    uint8_t f = (lcdc & 0x01) ? 0 : 1;
    model_sprites(line, p, 0);
    model_background_cgb(line, 0, f);
    model_window_cgb(line, 0, f);
    model_sprites(line, 0, f);
    model_background_cgb(line, p, 0);
    model_window_cgb(line, p, 0);
    return line;
}
