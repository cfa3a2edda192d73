// The pieces both scanline renderers draw with: painting a decoded tile row
// into a line, the background colours prepared for opaque painting, the
// record of which columns of the line being drawn have been painted since it
// was cleared, and where the window starts on the line.
#include "video/render_tiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"

line_state current_line = {0, SCREEN_WIDTH};
line_sprites render_sprites_found;
opaque_palette dmg_bg_opaque;
opaque_palette cgb_window_opaque[8];
opaque_palette cgb_bg_opaque[8];

namespace {

// The colours the prepared palettes were last built from.  All zero at
// start, like the prepared palettes themselves, which is consistent.
uint16_t dmg_opaque_source[4];
uint16_t cgb_opaque_source[32];

}  // namespace

void opaque_palette_build(opaque_palette& palette, const uint16_t colours[4]) {
    constexpr bool little = std::endian::native == std::endian::little;
    std::copy(colours, colours + 4, palette.colours);
    for (unsigned index = 0; index < 256; ++index) {
        uint64_t quad = 0;
        for (unsigned k = 0; k < 4; ++k)
            quad |= uint64_t{colours[(index >> (2 * k)) & 3]} << (16 * (little ? k : 3 - k));
        palette.quads[index] = quad;
    }
}

void dmg_opaque_refresh() {
    if (std::equal(dmg_bg_palette, dmg_bg_palette + 4, dmg_opaque_source)) return;
    std::copy(dmg_bg_palette, dmg_bg_palette + 4, dmg_opaque_source);
    opaque_palette_build(dmg_bg_opaque, dmg_bg_palette);
}

// Only the palettes whose colours changed are built again; a new clear
// colour changes every background palette's colour 0.
void cgb_opaque_refresh() {
    if (std::memcmp(cgb_bg_colours, cgb_opaque_source, sizeof cgb_opaque_source) == 0) return;
    bool clear_changed = cgb_bg_colours[0] != cgb_opaque_source[0];
    for (int palette = 0; palette < 8; ++palette) {
        const uint16_t* own = cgb_bg_colours + 4 * palette;
        uint16_t* seen = cgb_opaque_source + 4 * palette;
        bool changed = !std::equal(own, own + 4, seen);
        if (changed) opaque_palette_build(cgb_window_opaque[palette], own);
        if (changed || clear_changed) {
            uint16_t over_clear[4] = {cgb_bg_colours[0], own[1], own[2], own[3]};
            opaque_palette_build(cgb_bg_opaque[palette], over_clear);
        }
        std::copy(own, own + 4, seen);
    }
}

// A tile cut by the left or right edge of the screen.
void paint_opaque_clipped(uint16_t* line, int col, uint16_t row, const uint16_t colours[4]) {
    int first = std::max(0, -col);
    int end = std::min(8, SCREEN_WIDTH - col);
    for (int k = first; k < end; ++k) line[col + k] = colours[row_colour(row, k)];
}

void paint_masked(uint16_t* line, int col, uint16_t row, const uint16_t colours[4]) {
    if (row == 0) return;
    int first = std::max(0, -col);
    int end = std::min(8, SCREEN_WIDTH - col);
    for (int k = first; k < end; ++k)
        if (unsigned c = row_colour(row, k)) line[col + k] = colours[c];
}

void line_begin(uint16_t clear_colour) {
    uint16_t* line = line_pixels();
    std::fill(line, line + SCREEN_WIDTH, clear_colour);
    current_line = {SCREEN_WIDTH, 0};
}

void line_end() { current_line = {0, SCREEN_WIDTH}; }

int window_start_column(uint8_t lcdc) {
    if (!(lcdc & LCDC_WINDOW_ON) || ly_counter < io_regs[IO_WY] || io_regs[IO_WX] > 166) return SCREEN_WIDTH;
    return io_regs[IO_WX] - 7;
}

void render_tiles_clear() {
    line_end();
    render_sprites_found = {};
    sprites_clear();
    dmg_bg_opaque = {};
    std::fill(cgb_window_opaque, cgb_window_opaque + 8, opaque_palette{});
    std::fill(cgb_bg_opaque, cgb_bg_opaque + 8, opaque_palette{});
    std::fill(dmg_opaque_source, dmg_opaque_source + 4, 0);
    std::fill(cgb_opaque_source, cgb_opaque_source + 32, 0);
}
