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
#include <cstring>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

namespace {

inline bool in_pass(uint8_t attributes, uint8_t priority, uint8_t force) {
    return force || (attributes & ATTR_PRIORITY) == priority;
}

// What drawing one map row on this line needs: the tile numbers (bank 0)
// and attributes (bank 1) of the row, the tile area, and the byte offset
// within a tile of the pixel row, as drawn without and with Y flip.
struct map_line {
    const uint8_t* numbers;
    const uint8_t* attributes;
    tile_addressing addressing;
    unsigned row_plain;
    unsigned row_flipped;
};

inline map_line map_line_of(unsigned map_row, unsigned pixel_row, uint8_t lcdc) {
    return {vram + map_row, vram + VRAM_BANK_SIZE + map_row, tile_addressing_of(lcdc), pixel_row * 2,
            (7 - pixel_row) * 2};
}

// The row of the tile in map column `column`, with its attribute's bank
// (bit 3 times 0x400 is the bank size) and flips.
inline uint16_t map_tile_row(const map_line& map, unsigned column, uint8_t attributes) {
    static_assert(ATTR_BANK << 10 == VRAM_BANK_SIZE && ATTR_X_FLIP == 0x20);
    unsigned row = (attributes & ATTR_Y_FLIP) ? map.row_flipped : map.row_plain;
    const uint8_t* bytes =
        vram + ((attributes & ATTR_BANK) << 10) + tile_offset(map.addressing, map.numbers[column]) + row;
    return decode_row(bytes, (attributes >> 5) & 1);
}

// Whether any tile of the map row has bit 7 set: otherwise the high
// background pass has nothing to draw.
bool map_row_has_high_tiles(unsigned map_row) {
    uint64_t all = 0;
    for (unsigned i = 0; i < 32; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, vram + VRAM_BANK_SIZE + map_row + i, sizeof eight);
        all |= eight;
    }
    return (all & 0x8080808080808080u) != 0;
}

unsigned background_map_row(uint8_t lcdc) {
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    return ((lcdc & LCDC_BG_MAP) ? MAP_HIGH : MAP_LOW) + (v >> 3) * 32;
}

// Background tiles of one pass that start left of limit.  Colour 0 is never
// painted, so it shows the clear colour or a sprite drawn before; a tile
// over columns still clear is painted opaque with the clear colour as its
// colour 0, which is the same.
template <bool untouched>
int draw_background_tiles(const map_line& map, uint8_t priority, uint8_t force, int col, unsigned column, int limit) {
    uint16_t* line = line_pixels();
    const line_state painted = current_line;
    for (; col < limit; col += 8, column = (column + 1) & 31) {
        uint8_t attributes = map.attributes[column];
        if (!in_pass(attributes, priority, force)) continue;
        uint16_t row = map_tile_row(map, column, attributes);
        unsigned palette = attributes & 7;
        if (untouched || col + 8 <= painted.painted_left || col >= painted.painted_right)
            paint_opaque(line, col, row, cgb_bg_opaque[palette]);
        else
            paint_masked(line, col, row, cgb_bg_colours + palette * 4);
    }
    return col;
}

void draw_background(uint8_t priority, uint8_t force, int limit) {
    uint8_t lcdc = io_regs[IO_LCDC];
    map_line map = map_line_of(background_map_row(lcdc), (io_regs[IO_SCY] + ly_counter) & 7, lcdc);
    unsigned scx = io_regs[IO_SCX];
    int col = -static_cast<int>(scx & 7);
    bool untouched = current_line.painted_left >= current_line.painted_right;
    col = untouched ? draw_background_tiles<true>(map, priority, force, col, scx >> 3, limit)
                    : draw_background_tiles<false>(map, priority, force, col, scx >> 3, limit);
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
    map_line map = map_line_of(map_row, w & 7, lcdc);
    uint16_t* line = line_pixels();
    unsigned column = 0;
    for (int col = start; col < SCREEN_WIDTH; col += 8, ++column) {
        uint8_t attributes = map.attributes[column];
        if (!in_pass(attributes, priority, force)) continue;
        paint_opaque(line, col, map_tile_row(map, column, attributes), cgb_window_opaque[attributes & 7]);
    }
    line_mark_painted(std::max(start, 0), SCREEN_WIDTH);
}

// The six passes.  The low background pass stops where the window starts:
// the window's two passes between them paint every column from there on,
// so those background pixels could never show.
static void draw_passes(uint8_t lcdc) {
    cgb_opaque_refresh();
    bool master = lcdc & LCDC_BG_ON;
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
        if (map_row_has_high_tiles(background_map_row(lcdc))) render_bg_cgb(high, 0);
        render_window_cgb(high, 0);
    }
}

void render_line_cgb() {
    line_begin(cgb_bg_colours[0]);
    uint8_t lcdc = io_regs[IO_LCDC];
    if (lcdc & LCDC_DISPLAY_ON) draw_passes(lcdc);
    line_end();
}
