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

bool window_shown() { return (io_regs[IO_LCDC] & 0x20) && window_y_reached && io_regs[IO_WX] <= 166; }
bool in_window(int x) { return window_shown() && x >= io_regs[IO_WX] - 7; }

// The background or window pixel at screen column x: its colour number and
// its tile's attributes (0 in monochrome mode).
struct tile_pixel {
    unsigned colour;
    uint8_t attributes;
};

tile_pixel map_pixel(unsigned map, unsigned h, unsigned row) {
    unsigned at = map + h / 8;
    uint8_t attributes = cart_colour_mode() ? vram[VRAM_BANK_SIZE + at] : 0;
    unsigned r = (attributes & 0x40) ? row ^ 7 : row;
    unsigned bit = (attributes & 0x20) ? h & 7 : 7 - (h & 7);
    return {colour_number((attributes & 0x08) ? 1 : 0, tile_address(vram[at]), r, bit), attributes};
}

// The window's row is its own line counter; the background's SCY + LY.
tile_pixel tile_pixel_at(int x) {
    uint8_t lcdc = io_regs[IO_LCDC];
    if (in_window(x)) {
        unsigned w = window_line_counter;
        unsigned map = ((lcdc & 0x40) ? 0x1C00 : 0x1800) + ((w / 8) % 32) * 32;
        return map_pixel(map, static_cast<unsigned>(x - (io_regs[IO_WX] - 7)), w & 7);
    }
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    unsigned map = ((lcdc & 0x08) ? 0x1C00 : 0x1800) + (v / 8) * 32;
    return map_pixel(map, (io_regs[IO_SCX] + static_cast<unsigned>(x)) & 0xFF, v & 7);
}

uint16_t tile_colour(tile_pixel p) {
    return cart_colour_mode() ? cgb_bg_colours[(p.attributes & 7) * 4 + p.colour] : shade(io_regs[IO_BGP], p.colour);
}

// The sprites the console takes for line LY: the first ten entries in OAM
// order whose rows cross it, wherever their X.
struct line_entries {
    unsigned entry[10];
    unsigned count = 0;
};

line_entries entries_on_line() {
    unsigned height = (io_regs[IO_LCDC] & 0x04) ? 16 : 8;
    line_entries found;
    for (unsigned entry = 0; entry < 40 && found.count < 10; ++entry) {
        int y = oam[4 * entry] - 16;
        if (ly_counter >= y && ly_counter <= y + static_cast<int>(height) - 1) found.entry[found.count++] = entry;
    }
    return found;
}

// Colour number of the entry's pixel at column x; 0 where it has none.
unsigned sprite_pixel(unsigned entry, int x) {
    const uint8_t* e = oam + 4 * entry;
    unsigned height = (io_regs[IO_LCDC] & 0x04) ? 16 : 8;
    int left = e[1] - 8;
    if (x < left || x >= left + 8) return 0;
    unsigned p = static_cast<unsigned>(x - left);
    auto row = static_cast<unsigned>(ly_counter - (e[0] - 16));
    if (e[3] & 0x40) row ^= height - 1;
    unsigned tile = height == 16 ? e[2] & 0xFE : e[2];
    unsigned bank = cart_colour_mode() && (e[3] & 0x08) ? 1 : 0;
    return colour_number(bank, tile * 16, row, (e[3] & 0x20) ? p : 7 - p);
}

uint16_t sprite_colour(unsigned entry, unsigned colour) {
    uint8_t attributes = oam[4 * entry + 3];
    if (cart_colour_mode()) return cgb_obj_colours[(attributes & 7) * 4 + colour];
    return shade(io_regs[(attributes & 0x10) ? IO_OBP1 : IO_OBP0], colour);
}

// Whether entry a is drawn over entry b: the lower OAM index in colour
// mode; in monochrome mode the smaller X, then the lower index.
bool over(unsigned a, unsigned b) {
    if (cart_colour_mode()) return a < b;
    uint8_t xa = oam[4 * a + 1], xb = oam[4 * b + 1];
    return xa != xb ? xa < xb : a < b;
}

// Of the line's entries that `take` accepts, the one drawn on top at column
// x (with a pixel of colour 1-3 there), or -1.
template <typename Take>
int top_sprite(const line_entries& found, int x, Take take) {
    int top = -1;
    for (unsigned i = 0; i < found.count; ++i) {
        unsigned entry = found.entry[i];
        if (!take(entry) || sprite_pixel(entry, x) == 0) continue;
        if (top < 0 || over(entry, static_cast<unsigned>(top))) top = static_cast<int>(entry);
    }
    return top;
}

// Background tiles left of the window and window tiles right of its start,
// of the pass: colour 0 is not painted.
void tiles_pass(model_line& line, bool window, uint8_t priority, uint8_t force) {
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        if (in_window(x) != window) continue;
        tile_pixel p = tile_pixel_at(x);
        if ((force || (p.attributes & 0x80) == priority) && p.colour != 0) line.pixels[x] = tile_colour(p);
    }
}

}  // namespace

// The pass's top sprite at each column.  In the pass in front of the
// background, a sprite behind the background that is over it hides it.
void model_sprites(model_line& line, uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & 0x02)) return;
    bool every = cart_colour_mode() && force;
    line_entries found = entries_on_line();
    auto in_pass = [&](unsigned entry) { return every || (oam[4 * entry + 3] & 0x80) == priority; };
    auto behind = [](unsigned entry) { return (oam[4 * entry + 3] & 0x80) != 0; };
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        int top = top_sprite(found, x, in_pass);
        if (top < 0) continue;
        if (!every && priority == 0) {
            int hiding = top_sprite(found, x, behind);
            if (hiding >= 0 && over(static_cast<unsigned>(hiding), static_cast<unsigned>(top))) continue;
        }
        line.pixels[x] = sprite_colour(static_cast<unsigned>(top), sprite_pixel(static_cast<unsigned>(top), x));
    }
}

void model_background_cgb(model_line& line, uint8_t priority, uint8_t force) { tiles_pass(line, false, priority, force); }
void model_window_cgb(model_line& line, uint8_t priority, uint8_t force) { tiles_pass(line, true, priority, force); }

// Each pixel as the console decides it: the background or window pixel
// (none in monochrome mode with LCDC bit 0 clear, which shows BGP colour
// 0), and over it the top sprite unless the tile's colour is 1-3 and the
// sprite (or, in colour mode, the tile) has priority bit 7 set, with LCDC
// bit 0 as master switch in colour mode.
model_line model_draw_line() {
    model_line line;
    uint8_t lcdc = io_regs[IO_LCDC];
    bool colour = cart_colour_mode();
    if (!(lcdc & 0x80)) {
        std::fill(line.pixels, line.pixels + SCREEN_WIDTH, colour ? rgb_to_native(248, 248, 248) : dmg_shades[0]);
        return line;
    }
    line_entries found = entries_on_line();
    for (int x = 0; x < SCREEN_WIDTH; ++x) {
        tile_pixel tile = colour || (lcdc & 0x01) ? tile_pixel_at(x) : tile_pixel{0, 0};
        line.pixels[x] = tile_colour(tile);
        int top = (lcdc & 0x02) ? top_sprite(found, x, [](unsigned) { return true; }) : -1;
        if (top < 0) continue;
        uint8_t attributes = oam[4 * top + 3];
        bool covered = tile.colour != 0 && (colour ? (lcdc & 0x01) && ((tile.attributes | attributes) & 0x80)
                                                   : (attributes & 0x80) != 0);
        if (!covered) line.pixels[x] = sprite_colour(static_cast<unsigned>(top), sprite_pixel(static_cast<unsigned>(top), x));
    }
    return line;
}
