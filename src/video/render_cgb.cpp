// The colour scanline renderer.  The colour model's priorities (sprite bit
// 7, the tile attribute's bit 7 and LCDC bit 0 as master switch) come from
// splitting background, window and sprites into two passes each and
// choosing what each pass draws:
//   the tiles | sprites behind | low tiles: background, window |
//   other sprites | high tiles: background, window
// With LCDC bit 0 clear the second and fourth passes draw everything and the
// others nothing, so every sprite lies over every tile.  Tile maps hold the
// tile number in VRAM bank 0 and its attribute byte at the same address in
// bank 1: bit 7 priority, 6 Y flip, 5 X flip, 3 tile bank, 2-0 palette.
// The line's clear paints every tile, colour 0 in its own palette; the
// passes after the sprites paint tiles again but leave colour 0 unpainted,
// so that it stays behind every sprite.  In the window's columns only the
// window is drawn.
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

// A pass called on its own prepares the palettes itself; the six passes of
// a line share one preparation.
void render_bg_cgb(uint8_t priority, uint8_t force) {
    cgb_opaque_refresh();
    uint8_t lcdc = io_regs[IO_LCDC];
    draw_background(background_line(lcdc, true), {priority, force}, window_start_column(lcdc));
}

void render_window_cgb(uint8_t priority, uint8_t force) {
    uint8_t lcdc = io_regs[IO_LCDC];
    int start = window_start_column(lcdc);
    if (start >= SCREEN_WIDTH) return;
    cgb_opaque_refresh();
    draw_window(window_line(lcdc, true), {priority, force}, start);
}

// The passes, each skipped when it can paint nothing on the line.  Both
// background passes stop where the window starts.  With no sprite in front,
// the tiles painted again over the sprites behind are all of them at once.
// A line with no sprite is its clear, filled at once.  Where the strips hold
// the tiles under the sprites, the sprites are painted in one pass instead,
// with the pixels the tiles show over left out.
static void draw_passes(uint8_t lcdc) {
    cgb_opaque_refresh();
    const line_sprites& sprites = render_sprites_found;
    bool sprites_on = lcdc & LCDC_SPRITES_ON;
    if (sprites_on) sprites_find();
    int window_start = window_start_column(lcdc);
    if (!sprites_on || !sprites.count) {
        line_fill_tiles<true>(lcdc, window_start);
        window_line_done(window_start);
        return;
    }
    map_line background = background_line(lcdc, true);
    bool window_shown = window_start < SCREEN_WIDTH;
    // The window's row is only looked up where the window is shown.
    map_line window;
    if (window_shown) window = window_line(lcdc, true);

    line_begin(0);
    line_layer_from(background, window_shown ? window : background, window_start);
    bool master = lcdc & LCDC_BG_ON;
    uint8_t high = master ? 0x80 : 0x81;  // 0x81 matches no tile and no sprite
    uint8_t force = master ? 0 : 1;
    bool front_sprites = force || sprites.count > sprites.behind;
    bool any_high = background.any_high || (window_shown && window.any_high);
    bool covered = master && (sprites.behind || any_high) && sprites_draw_covered(any_high);
    if (!covered && master && sprites.behind) {
        sprites_draw(high, 0);
        tile_pass low = {0, static_cast<uint8_t>(!front_sprites)};
        draw_background(background, low, window_start);
        if (window_shown) draw_window(window, low, window_start);
    }
    if (!covered && front_sprites) {
        sprites_draw(0, force);
        if (master && background.any_high) draw_background(background, {high, 0}, window_start);
        if (master && window_shown && window.any_high) draw_window(window, {high, 0}, window_start);
    }
    line_end();
    window_line_done(window_start);
}

void render_line_cgb() {
    uint8_t lcdc = io_regs[IO_LCDC];
    if (!(lcdc & LCDC_DISPLAY_ON)) line_fill_colour(blank_colour());
    else draw_passes(lcdc);
}
