// The monochrome scanline renderer and the frame buffer.  render_line_dmg
// draws line LY whole, at the LCD step that ends it, and hands colour
// cartridges to render_line_cgb.  Layers are painted over one another in a
// fixed order instead of comparing priorities per pixel: the line is
// cleared to BGP colour 0, then come the sprites behind the background, the
// background (its colour 0 never painted, so those sprites show through),
// the window (opaque), and the other sprites.  Everything is read straight
// from VRAM, OAM and the register file, never through the bus.
#include <algorithm>
#include <cstring>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

uint16_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];

namespace {

// Background tiles starting left of limit; the window, when it is on the
// line, paints every column from its start, so tiles wholly under it are
// not drawn at all.  A tile is painted opaque wherever the line still holds
// only its clear colour, which BGP colour 0 then reproduces.
void draw_background(uint8_t lcdc, int limit) {
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    const uint8_t* map = vram + ((lcdc & LCDC_BG_MAP) ? MAP_HIGH : MAP_LOW) + (v >> 3) * 32;
    unsigned row_offset = (v & 7) * 2;
    tile_addressing addressing = tile_addressing_of(lcdc);
    unsigned scx = io_regs[IO_SCX];
    uint16_t* line = line_pixels();
    const line_state painted = current_line;
    int col = -static_cast<int>(scx & 7);
    for (unsigned column = scx >> 3; col < limit; col += 8, column = (column + 1) & 31) {
        uint16_t row = decode_row(vram + tile_offset(addressing, map[column]) + row_offset);
        if (col + 8 <= painted.painted_left || col >= painted.painted_right) paint_opaque(line, col, row, dmg_bg_opaque);
        else paint_masked(line, col, row, dmg_bg_palette);
    }
    line_mark_painted(0, std::min(col, SCREEN_WIDTH));
}

// Window row LY - WY from its own map, from screen column start (WX - 7)
// to the right edge; columns left of 0 are not drawn.
void draw_window(uint8_t lcdc, int start) {
    unsigned w = ly_counter - io_regs[IO_WY];
    const uint8_t* map = vram + ((lcdc & LCDC_WINDOW_MAP) ? MAP_HIGH : MAP_LOW) + ((w >> 3) & 31) * 32;
    unsigned row_offset = (w & 7) * 2;
    tile_addressing addressing = tile_addressing_of(lcdc);
    uint16_t* line = line_pixels();
    unsigned column = 0;
    for (int col = start; col < SCREEN_WIDTH; col += 8, ++column)
        paint_opaque(line, col, decode_row(vram + tile_offset(addressing, map[column]) + row_offset), dmg_bg_opaque);
    line_mark_painted(std::max(start, 0), SCREEN_WIDTH);
}

// Steps after the clear, with the display on.
void draw_layers(uint8_t lcdc) {
    dmg_opaque_refresh();
    const line_sprites& sprites = render_sprites_found;
    bool sprites_on = lcdc & LCDC_SPRITES_ON;
    if (sprites_on) sprites_find();
    if (sprites_on && sprites.behind) sprites_draw(0x80, 0);
    int window_start = window_start_column(lcdc);
    if (lcdc & LCDC_BG_ON) draw_background(lcdc, window_start);
    if (window_start < SCREEN_WIDTH) draw_window(lcdc, window_start);
    if (sprites_on && sprites.count > sprites.behind) sprites_draw(0, 0);
}

}  // namespace

void render_line_dmg() {
    if (cart_colour_mode()) {
        render_line_cgb();
        return;
    }
    decode_dmg_palettes();
    line_begin(dmg_bg_palette[0]);
    uint8_t lcdc = io_regs[IO_LCDC];
    if (lcdc & LCDC_DISPLAY_ON) draw_layers(lcdc);
    line_end();
}

void render_clear_state() {
    std::memset(frame_buffer, 0, sizeof frame_buffer);
    render_tiles_clear();
}
