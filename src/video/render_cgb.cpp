// The colour scanline renderer.  The colour model's priorities (sprite bit
// 7, the tile attribute's bit 7 and LCDC bit 0 as master switch) come from
// splitting background, window and sprites into two passes each and
// choosing what each pass draws:
//   sprites behind | low tiles: background, window | other sprites |
//   high tiles: background, window
// With LCDC bit 0 clear the second and fourth passes draw everything and the
// others nothing, so every sprite lies over every tile.  Tile maps hold the
// tile number in VRAM bank 0 and its attribute byte at the same address in
// bank 1: bit 7 priority, 6 Y flip, 5 X flip, 3 tile bank, 2-0 palette.
#include <algorithm>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

namespace {

constexpr uint8_t LCDC_DISPLAY_ON = 0x80;
constexpr uint8_t LCDC_WINDOW_MAP = 0x40;
constexpr uint8_t LCDC_BG_MAP = 0x08;
constexpr uint8_t LCDC_SPRITES_ON = 0x02;
constexpr uint8_t LCDC_PRIORITY = 0x01;

constexpr uint8_t ATTR_PRIORITY = 0x80;
constexpr uint8_t ATTR_Y_FLIP = 0x40;
constexpr uint8_t ATTR_X_FLIP = 0x20;
constexpr uint8_t ATTR_BANK = 0x08;

constexpr unsigned MAP_LOW = 0x1800;   // 0x9800 in a VRAM bank
constexpr unsigned MAP_HIGH = 0x1C00;  // 0x9C00

inline bool in_pass(uint8_t attributes, uint8_t priority, uint8_t force) {
    return force || (attributes & ATTR_PRIORITY) == priority;
}

// Row `row` (0..7) of the tile at map offset map_at, with its attribute's
// bank and flips.
inline uint16_t map_tile_row(tile_addressing addressing, unsigned map_at, uint8_t attributes, unsigned row) {
    if (attributes & ATTR_Y_FLIP) row ^= 7;
    unsigned bank = (attributes & ATTR_BANK) ? VRAM_BANK_SIZE : 0;
    const uint8_t* bytes = vram + bank + tile_offset(addressing, vram[map_at]) + row * 2;
    return (attributes & ATTR_X_FLIP) ? decode_row_flipped(bytes) : decode_row(bytes);
}

// Background tiles of one pass that start left of limit.  Colour 0 is never
// painted, so it shows the clear colour or a sprite drawn before; a tile
// over columns still clear is painted opaque with the clear colour as its
// colour 0, which is the same.
void draw_background(uint8_t priority, uint8_t force, int limit) {
    uint8_t lcdc = io_regs[IO_LCDC];
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    unsigned map_row = ((lcdc & LCDC_BG_MAP) ? MAP_HIGH : MAP_LOW) + (v >> 3) * 32;
    tile_addressing addressing = tile_addressing_of(lcdc);
    unsigned scx = io_regs[IO_SCX];
    uint16_t* line = line_pixels();
    int col = -static_cast<int>(scx & 7);
    for (unsigned column = scx >> 3; col < limit; col += 8, ++column) {
        unsigned map_at = map_row + (column & 31);
        uint8_t attributes = vram[VRAM_BANK_SIZE + map_at];
        if (!in_pass(attributes, priority, force)) continue;
        uint16_t row = map_tile_row(addressing, map_at, attributes, v & 7);
        unsigned palette = attributes & 7;
        if (line_clear_at(col)) paint_opaque(line, col, row, cgb_bg_opaque[palette]);
        else paint_masked(line, col, row, cgb_bg_colours + palette * 4);
    }
    line_mark_painted(0, std::min(col, SCREEN_WIDTH));
}

}  // namespace

void render_bg_cgb(uint8_t priority, uint8_t force) { draw_background(priority, force, SCREEN_WIDTH); }

// Window tiles of one pass are opaque: in their columns they cover the
// background and the sprites drawn before them, colour 0 included.
void render_window_cgb(uint8_t priority, uint8_t force) {
    uint8_t lcdc = io_regs[IO_LCDC];
    int start = window_start_column(lcdc);
    if (start >= SCREEN_WIDTH) return;
    unsigned w = ly_counter - io_regs[IO_WY];
    unsigned map_row = ((lcdc & LCDC_WINDOW_MAP) ? MAP_HIGH : MAP_LOW) + ((w >> 3) & 31) * 32;
    tile_addressing addressing = tile_addressing_of(lcdc);
    uint16_t* line = line_pixels();
    unsigned map_at = map_row;
    for (int col = start; col < SCREEN_WIDTH; col += 8, ++map_at) {
        uint8_t attributes = vram[VRAM_BANK_SIZE + map_at];
        if (!in_pass(attributes, priority, force)) continue;
        uint16_t row = map_tile_row(addressing, map_at, attributes, w & 7);
        paint_opaque(line, col, row, cgb_window_opaque[attributes & 7]);
    }
    line_mark_painted(std::max(start, 0), SCREEN_WIDTH);
}

// The six passes.  The low background pass stops where the window starts:
// the window's two passes between them paint every column from there on,
// so those background pixels could never show.
static void draw_passes(uint8_t lcdc) {
    cgb_opaque_refresh();
    bool master = lcdc & LCDC_PRIORITY;
    uint8_t high = master ? 0x80 : 0x81;  // 0x81 matches no tile and no sprite
    uint8_t force = master ? 0 : 1;
    const line_sprites& sprites = render_sprites_found;
    bool sprites_on = lcdc & LCDC_SPRITES_ON;
    if (sprites_on) sprites_find();
    if (sprites_on && master && sprites.behind) sprites_draw(high, 0);
    draw_background(0, force, window_start_column(lcdc));
    render_window_cgb(0, force);
    if (sprites_on && (force || sprites.count > sprites.behind)) sprites_draw(0, force);
    if (master) {
        render_bg_cgb(high, 0);
        render_window_cgb(high, 0);
    }
}

void render_line_cgb() {
    line_begin(cgb_bg_colours[0]);
    uint8_t lcdc = io_regs[IO_LCDC];
    if (lcdc & LCDC_DISPLAY_ON) draw_passes(lcdc);
    line_end();
}
