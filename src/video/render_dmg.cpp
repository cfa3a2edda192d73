// The monochrome scanline renderer and the frame buffer.  render_line_dmg
// draws line LY whole, at the LCD step that ends it, and hands colour
// cartridges to render_line_cgb.  Layers are painted over one another in a
// fixed order instead of comparing priorities per pixel: the line is
// cleared to its background and window tiles, then come the sprites behind
// them, the tiles again (one layer: their colour 0 is not painted this time,
// so those sprites show through it), and the other sprites.  LCDC bit 0
// clear turns background and window off together, leaving BGP colour 0
// under the sprites.  Everything is read straight from VRAM, OAM and the register
// file, never through the bus.
#include <algorithm>
#include <cstring>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

uint16_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];
uint32_t picture_lines_drawn;
uint32_t picture_wholes;

namespace {

// Steps with the display on.  The background stops where the window
// starts: from there on the columns are the window's.  The clear paints
// both, every tile opaque; sprites behind them are covered again by the
// tiles but where their colour is 0, or left out there from the start
// where the strips hold the tiles under them.  A line with no sprite is its
// clear, filled at once.
void draw_layers(uint8_t lcdc) {
    dmg_opaque_refresh();
    const line_sprites& sprites = render_sprites_found;
    bool sprites_on = lcdc & LCDC_SPRITES_ON;
    if (sprites_on) sprites_find();
    int window_start = window_start_column(lcdc);
    bool tiles_on = lcdc & LCDC_BG_ON;
    if (!sprites_on || !sprites.count) {
        if (tiles_on) line_fill_tiles<false>(lcdc, window_start);
        else line_fill_colour(dmg_bg_palette[0]);
        window_line_done(window_start);
        return;
    }
    map_line background = background_line(lcdc, false);
    bool window_shown = window_start < SCREEN_WIDTH;
    map_line window;
    if (window_shown) window = window_line(lcdc, false);
    line_begin(dmg_bg_palette[0]);
    if (tiles_on) line_layer_from(background, window_shown ? window : background, window_start);
    if (!sprites.behind) {
        sprites_draw(0, 0);
    } else if (!tiles_on || !sprites_draw_covered(false)) {
        sprites_draw(0x80, 0);
        constexpr tile_pass every_tile = {0, 1};
        if (tiles_on) {
            draw_background(background, every_tile, window_start);
            if (window_shown) draw_window(window, every_tile, window_start);
        }
        if (sprites.count > sprites.behind) sprites_draw(0, 0);
    }
    line_end();
    window_line_done(window_start);
}

}  // namespace

[[gnu::noinline]] void render_line_dmg() {
    ++picture_lines_drawn;
    if (cart_colour_mode()) {
        render_line_cgb();
        return;
    }
    if (render_line_cut_pending()) {
        render_line_cut();
        return;
    }
    uint8_t lcdc = io_regs[IO_LCDC];
    if (!(lcdc & LCDC_DISPLAY_ON)) {
        line_fill_colour(blank_colour());
        return;
    }
    decode_dmg_palettes();
    draw_layers(lcdc);
}

// The whole screen blank at once, as the display goes off.
void render_blank_frame() {
    std::fill(frame_buffer, frame_buffer + SCREEN_WIDTH * SCREEN_HEIGHT, blank_colour());
    ++picture_wholes;
    line_copies_forget_all();
}

// The lines of the frame so far were not drawn by the renderers.
void render_frame_replaced() {
    picture_lines_drawn = 0;
    line_copies_forget_all();
}

void render_clear_state() {
    std::memset(frame_buffer, 0, sizeof frame_buffer);
    picture_lines_drawn = 0;
    render_tiles_clear();
}
