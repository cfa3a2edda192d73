// What the scanline renderers share: decoding one tile row at a time, the
// painting of decoded rows into a frame-buffer line, the columns of the line
// painted so far, and the sprites found on the line.  Only the render_*.cpp
// files include this.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>

#include "video/lcd.h"
#include "video/render.h"

// ---- Register and attribute bits ----------------------------------------

// LCDC.  Bit 0 is "background on" in monochrome mode and the master
// priority switch in colour mode.
constexpr uint8_t LCDC_DISPLAY_ON = 0x80;
constexpr uint8_t LCDC_WINDOW_MAP = 0x40;    // window map at 0x9C00
constexpr uint8_t LCDC_WINDOW_ON = 0x20;
constexpr uint8_t LCDC_UNSIGNED_TILES = 0x10;
constexpr uint8_t LCDC_BG_MAP = 0x08;        // background map at 0x9C00
constexpr uint8_t LCDC_TALL_SPRITES = 0x04;
constexpr uint8_t LCDC_SPRITES_ON = 0x02;
constexpr uint8_t LCDC_BG_ON = 0x01;

// OAM and colour-mode tile attributes.  Bit 7 is "behind the background"
// for a sprite and "over the sprites" for a tile; bit 4 (OBP1) only means
// something for monochrome sprites, bits 3-0 only in colour mode.
constexpr uint8_t ATTR_PRIORITY = 0x80;
constexpr uint8_t ATTR_Y_FLIP = 0x40;
constexpr uint8_t ATTR_X_FLIP = 0x20;
constexpr uint8_t ATTR_OBP1 = 0x10;
constexpr uint8_t ATTR_BANK = 0x08;

// The two tile maps, as offsets in a VRAM bank.
constexpr unsigned MAP_LOW = 0x1800;   // 0x9800
constexpr unsigned MAP_HIGH = 0x1C00;  // 0x9C00

// ---- Tile rows ----------------------------------------------------------
//
// A tile row is two bytes, bit 7 the leftmost pixel: the low byte gives bit 0
// of each pixel's colour number, the high byte bit 1.  A decoded row holds
// the eight 2-bit colour numbers in one 16-bit word, the pixel k columns from
// the tile's left edge in bits 2k+1..2k, so a row is decoded by two table
// lookups instead of sixteen bit extractions.
constexpr std::array<uint16_t, 256> make_row_spread(bool mirrored) {
    std::array<uint16_t, 256> table = {};
    for (unsigned byte = 0; byte < 256; ++byte)
        for (unsigned k = 0; k < 8; ++k) {
            unsigned bit = mirrored ? k : 7 - k;
            table[byte] = static_cast<uint16_t>(table[byte] | (((byte >> bit) & 1u) << (2 * k)));
        }
    return table;
}
// [0]: bit 7-k of a byte to bit 2k; [1]: bit k to bit 2k, the row mirrored.
inline constexpr std::array<std::array<uint16_t, 256>, 2> row_spreads = {make_row_spread(false),
                                                                         make_row_spread(true)};

inline uint16_t decode_row(const uint8_t* bytes, bool mirrored = false) {
    const std::array<uint16_t, 256>& spread = row_spreads[mirrored];
    return static_cast<uint16_t>(spread[bytes[0]] | (spread[bytes[1]] << 1));
}
inline unsigned row_colour(uint16_t row, int k) { return (row >> (2 * k)) & 3; }

// Offset in a VRAM bank of background/window tile n's first byte.  With
// LCDC bit 4 set tiles are numbered 0..255 from 0x8000; with it clear they
// are signed around 0x9000 (128..255 at 0x8800).  Flipping bit 7 of n and
// starting at 0x8800 gives the signed layout without a branch.
struct tile_addressing {
    unsigned flip;
    unsigned base;
};
inline tile_addressing tile_addressing_of(uint8_t lcdc) {
    return (lcdc & LCDC_UNSIGNED_TILES) ? tile_addressing{0x00, 0x0000} : tile_addressing{0x80, 0x0800};
}
inline unsigned tile_offset(tile_addressing a, unsigned n) { return a.base + (n ^ a.flip) * 16; }

// ---- Painting -----------------------------------------------------------
//
// A tile's eight pixels land at columns col..col+7 of a line; only columns
// 0..159 are written.  "Opaque" writes every pixel, colour 0 included;
// "masked" leaves the line unchanged where the colour is 0.

// Four colours, and the same colours four neighbouring pixels at a time:
// quads[i] holds the pixels of the four colour numbers in i (pixel k in bits
// 2k+1..2k), leftmost at the lowest address, so an opaque row takes two
// stores.
struct opaque_palette {
    uint16_t colours[4];
    uint64_t quads[256];
};
void opaque_palette_build(opaque_palette& palette, const uint16_t colours[4]);

void paint_opaque_clipped(uint16_t* line, int col, uint16_t row, const uint16_t colours[4]);
void paint_masked(uint16_t* line, int col, uint16_t row, const uint16_t colours[4]);

inline void paint_opaque(uint16_t* line, int col, uint16_t row, const opaque_palette& palette) {
    if (static_cast<unsigned>(col) > SCREEN_WIDTH - 8) {
        paint_opaque_clipped(line, col, row, palette.colours);
        return;
    }
    uint64_t left = palette.quads[row & 0xFF];
    uint64_t right = palette.quads[row >> 8];
    std::memcpy(line + col, &left, sizeof left);
    std::memcpy(line + col + 4, &right, sizeof right);
}

// The background colours ready for opaque painting, rebuilt only when the
// colours they come from have changed.  In monochrome mode colour 0 of BGP
// is also the clear colour.  In colour mode a background tile's colour 0
// shows the clear colour (palette 0, colour 0), a window tile's its own.
extern opaque_palette dmg_bg_opaque;
extern opaque_palette cgb_window_opaque[8];
extern opaque_palette cgb_bg_opaque[8];
void dmg_opaque_refresh();
void cgb_opaque_refresh();

// ---- The line being drawn -----------------------------------------------
//
// Columns [painted_left, painted_right) of the line being drawn may hold
// something other than its clear colour.  Where a tile falls wholly outside
// them (col + 8 <= painted_left or col >= painted_right), "leave the pixel unchanged" for colour 0 and "paint the clear colour"
// are the same, and the tile is painted opaque, four pixels per store.
// Outside render_line_dmg/render_line_cgb the whole line counts as painted,
// so a pass called on its own never takes that shortcut.
struct line_state {
    int painted_left;
    int painted_right;
};
extern line_state current_line;

inline uint16_t* line_pixels() { return frame_buffer + ly_counter * SCREEN_WIDTH; }
// Clears line LY to clear_colour and starts its record.
void line_begin(uint16_t clear_colour);
void line_end();
inline void line_mark_painted(int left, int right) {
    if (left < current_line.painted_left) current_line.painted_left = left;
    if (right > current_line.painted_right) current_line.painted_right = right;
}


// The window's first screen column on this line, or SCREEN_WIDTH when the
// window is not shown (off, below LY, or WX above 166).
int window_start_column(uint8_t lcdc);

// ---- Sprites on the line ------------------------------------------------
//
// The OAM entries that cross line LY and start on screen, in OAM order,
// found once per line and used by both sprite passes.
struct line_sprites {
    uint8_t entries[40];
    uint8_t count;
    uint8_t behind;  // how many of them have attribute bit 7 set
};
extern line_sprites render_sprites_found;

void sprites_find();
void sprites_draw(uint8_t priority, uint8_t force);
void sprites_clear();

// Back to the state at process start: caches, line record, sprite list.
void render_tiles_clear();
