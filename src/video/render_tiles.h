// What the scanline renderers share: decoding one tile row at a time, the
// painting of decoded rows into a frame-buffer line four pixels per store,
// the tile loops of background and window, the line's clear and the columns
// painted so far, and the sprites chosen for the line.  Only the
// render_*.cpp files include this.
#pragma once
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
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

// Where background/window tile n is in a VRAM bank.  With LCDC bit 4 set
// tiles are numbered 0..255 from 0x8000; with it clear they are signed
// around 0x9000 (128..255 at 0x8800).  Flipping bit 7 of n and starting at
// 0x8800 gives the signed layout without a branch: tile n's first byte is
// at base + slot * 16.
struct tile_addressing {
    unsigned flip;
    unsigned base;
};
inline tile_addressing tile_addressing_of(uint8_t lcdc) {
    return (lcdc & LCDC_UNSIGNED_TILES) ? tile_addressing{0x00, 0x0000} : tile_addressing{0x80, 0x0800};
}
inline unsigned tile_slot(tile_addressing a, uint8_t n) { return n ^ a.flip; }

// ---- Painting -----------------------------------------------------------
//
// A tile's eight pixels land at columns col..col+7 of a line; only columns
// 0..159 are written.  "Opaque" writes every pixel, colour 0 included;
// "masked" leaves the line unchanged where the colour is 0.
//
// Both work on four neighbouring pixels at a time, a "quad": one byte of a
// decoded row indexes the quad of their colours in a prepared palette, and
// the same byte indexes a mask with every bit of the pixels whose colour is
// not 0 set, so a masked quad is line ^ ((line ^ colours) & mask).  The
// leftmost pixel sits at the lowest address, so a quad is stored as it is.
constexpr unsigned quad_lane(unsigned k) { return std::endian::native == std::endian::little ? k : 3 - k; }

constexpr std::array<uint64_t, 256> make_quad_masks() {
    std::array<uint64_t, 256> table = {};
    for (unsigned index = 0; index < 256; ++index)
        for (unsigned k = 0; k < 4; ++k)
            if ((index >> (2 * k)) & 3) table[index] |= uint64_t{0xFFFF} << (16 * quad_lane(k));
    return table;
}
inline constexpr std::array<uint64_t, 256> quad_masks = make_quad_masks();

// Four colours, and quads[i] the pixels of the four colour numbers in i.
struct opaque_palette {
    uint16_t colours[4];
    uint64_t quads[256];
};
void opaque_palette_build(opaque_palette& palette, const uint16_t colours[4]);

// A tile wholly on screen, 0 <= col <= SCREEN_WIDTH - 8.
inline void paint_quads(uint16_t* line, int col, uint64_t left, uint64_t right) {
    std::memcpy(line + col, &left, sizeof left);
    std::memcpy(line + col + 4, &right, sizeof right);
}

inline void paint_opaque_on_screen(uint16_t* line, int col, uint16_t row, const opaque_palette& palette) {
    paint_quads(line, col, palette.quads[row & 0xFF], palette.quads[row >> 8]);
}

// Both quads are read before either is written, which lets the compiler
// paint them as one.
inline void paint_masked_on_screen(uint16_t* line, int col, uint16_t row, const opaque_palette& palette) {
    size_t low = row & 0xFFu, high = row >> 8;
    uint64_t pixels[2];
    std::memcpy(pixels, line + col, sizeof pixels);
    pixels[0] ^= (pixels[0] ^ palette.quads[low]) & quad_masks[low];
    pixels[1] ^= (pixels[1] ^ palette.quads[high]) & quad_masks[high];
    std::memcpy(line + col, pixels, sizeof pixels);
}

// A tile cut by the left edge of the screen or by column edge (at most
// SCREEN_WIDTH) on its right: only columns 0..edge-1 are written.
void paint_clipped(uint16_t* line, int col, uint16_t row, const opaque_palette& palette, bool masked,
                   int edge = SCREEN_WIDTH);

// A tile anywhere on the line.
inline bool tile_on_screen(int col) { return static_cast<unsigned>(col) <= SCREEN_WIDTH - 8; }

inline void paint_opaque(uint16_t* line, int col, uint16_t row, const opaque_palette& palette) {
    if (tile_on_screen(col)) paint_opaque_on_screen(line, col, row, palette);
    else paint_clipped(line, col, row, palette, false);
}

inline void paint_masked(uint16_t* line, int col, uint16_t row, const opaque_palette& palette) {
    if (tile_on_screen(col)) paint_masked_on_screen(line, col, row, palette);
    else paint_clipped(line, col, row, palette, true);
}

// The colours ready for painting, rebuilt only when the colours they come
// from have changed.  In monochrome mode colour 0 of BGP is also the clear
// colour; in colour mode each column is cleared with colour 0 of the
// palette of the tile shown there, so a tile painted opaque over columns
// still clear paints what the clear and a masked paint would.
extern opaque_palette dmg_bg_opaque;
extern opaque_palette dmg_obj_opaque[2];  // OBP0, OBP1
extern opaque_palette cgb_tile_opaque[8];
extern opaque_palette cgb_obj_opaque[8];
void dmg_opaque_refresh();
void cgb_opaque_rebuild();
inline void cgb_opaque_refresh() {
    if (cgb_colours_changed) cgb_opaque_rebuild();
}

// ---- The line being drawn -----------------------------------------------
//
// The clear paints the line with what its tiles show, every tile opaque
// (colour 0 included, in its own palette), or with one colour when no tile
// is shown (monochrome mode with LCDC bit 0 clear, the display off).  With
// no sprites that is the whole line.  Sprites are painted over it, and then
// each tile pass paints its tiles again, colour 0 left out, only over the
// columns [painted_left, painted_right) the sprites painted: everywhere else
// the line holds its tiles already.  A sprite behind the background is so
// covered again by every tile but where the tile's colour is 0, and one in
// front by the tiles of the pass drawn after it.
//
// The clear itself waits for the first pass that paints (line_clear), or
// the line's end.  The map rows it paints from (line_layer_from) belong to
// the renderer's frame, which clears the line before it returns.
//
// Outside render_line_dmg/render_line_cgb the whole line counts as painted
// and cleared, so a pass called on its own paints all its tiles (colour 0
// left out).
struct map_line;
struct line_state {
    int painted_left;
    int painted_right;
    uint16_t clear_colour;
    bool cleared;
    // The map rows of the background and of the window, and where the
    // window starts (SCREEN_WIDTH when not shown); no background: the line
    // is cleared with clear_colour.
    const map_line* layer_background = nullptr;
    const map_line* layer_window = nullptr;
    int layer_window_start = SCREEN_WIDTH;
};
extern line_state current_line;

inline uint16_t* line_pixels() { return frame_buffer + ly_counter * SCREEN_WIDTH; }
// Starts line LY with clear_colour, not yet filled in.
inline void line_begin(uint16_t clear_colour) { current_line = {SCREEN_WIDTH, 0, clear_colour, false}; }
// Fills the line with its clear unless that is done.
void line_fill();
// Line LY filled with the background's map row, and the window's from
// window_start on (SCREEN_WIDTH: not shown), every tile opaque, the map
// rows as LCDC (lcdc) and the registers give them in monochrome or colour
// mode: what a line that nothing else paints shows, which the renderers
// then fill at once without going through current_line.  The map rows are
// only looked up when the line's record does not stand.
template <bool colour>
void line_fill_tiles(uint8_t lcdc, int window_start);
inline void line_clear() {
    if (!current_line.cleared) line_fill();
}
inline void line_end() {
    line_clear();
    current_line = {0, SCREEN_WIDTH, 0, true};
}
// The copy of its background strip that each line of the frame buffer
// holds, as strip_copy made it (the strip's version, SCX and the columns
// copied), with nothing painted over it since; version 0 where none is
// known.  A line drawn again from the same strip the same way is then left
// as it is.  Whatever else writes a line forgets its copy: the sprites, the
// tile passes, a clear with one colour, and a frame written whole.  The
// window's columns have their own copy, from the window's strip, with its
// start (WX); whatever forgets the line's copy forgets both.
struct line_copy {
    uint32_t version;
    uint32_t where;  // background: SCX << 8 | the columns copied; window: WX
};
extern line_copy line_copies[SCREEN_HEIGHT];
extern line_copy window_copies[SCREEN_HEIGHT];
inline void line_copy_forget() {
    line_copies[ly_counter].version = 0;
    window_copies[ly_counter].version = 0;
}
void line_copies_forget_all();
// Line LY all of one colour.
inline void line_fill_colour(uint16_t colour) {
    line_copy_forget();
    uint16_t* line = line_pixels();
    std::fill(line, line + SCREEN_WIDTH, colour);
}

inline void line_mark_painted(int left, int right) {
    if (left < current_line.painted_left) current_line.painted_left = left;
    if (right > current_line.painted_right) current_line.painted_right = right;
}

// ---- Background and window tiles ----------------------------------------
//
// One row of a tile map as drawn on line LY: its 32 tile numbers (VRAM bank
// 0) and their attributes (bank 1 in colour mode; monochrome mode has none
// and reads a row of zeros), the tile area, the pixel row inside the tiles
// and the palettes painted with.  When all 32 attributes are the same
// ("uniform", as always in monochrome mode) the tile loops settle bank,
// flips, palette and pass once for the row instead of once per tile.
struct map_line {
    const uint8_t* numbers;
    const uint8_t* attributes;
    tile_addressing addressing;
    unsigned pixel_row;
    const opaque_palette* own;
    bool uniform;
    bool any_high;  // some attribute has bit 7 set
    uint8_t row;       // the map row of the 64 both maps have (vram_map_row_of)
    uint8_t tile_set;  // colour mode << 1 | tile area at 0x8800
};

// The clear paints the background's row, and the window's from
// window_start on.
inline void line_layer_from(const map_line& background, const map_line& window, int window_start) {
    current_line.layer_background = &background;
    current_line.layer_window = &window;
    current_line.layer_window_start = window_start;
}

// Monochrome tiles have no attributes: their map rows read these.
inline constexpr uint8_t no_attributes[32] = {};

// What a map row's 32 attributes have in common: whether they are all the
// same and whether any has bit 7 set, worked out again only once the row's
// stamp (vram_map_row_stamps, its attributes' half) has moved, so that a
// screen whose map stands does not look at its attributes on every line.
// A summary that has seen ~0 has seen nothing.
struct attribute_summary {
    uint64_t stamp = ~uint64_t{0};
    bool uniform;
    bool any_high;
};
extern attribute_summary attribute_summaries[VRAM_MAP_ROWS];
const attribute_summary& attribute_summary_make(attribute_summary& summary, const uint8_t* attributes,
                                                uint64_t stamp);
void attribute_summaries_forget();

// The tile set of a map line (map_line::tile_set) as LCDC gives it.
inline uint8_t tile_set_for(uint8_t lcdc, bool colour) {
    return static_cast<uint8_t>(unsigned{colour} << 1 | !(lcdc & LCDC_UNSIGNED_TILES));
}

// The map row at VRAM offset map_row, with pixel row pixel_row of its
// tiles; colour: whether the cartridge runs in colour mode.
inline map_line map_line_at(unsigned map_row, unsigned pixel_row, uint8_t lcdc, bool colour) {
    auto row = static_cast<uint8_t>(vram_map_row_of(map_row));
    uint8_t tile_set = tile_set_for(lcdc, colour);
    if (!colour)
        return {vram + map_row, no_attributes, tile_addressing_of(lcdc), pixel_row, &dmg_bg_opaque, true, false, row,
                tile_set};
    const uint8_t* attributes = vram + VRAM_BANK_SIZE + map_row;
    uint64_t stamp = vram_map_row_stamps[row + VRAM_MAP_ROWS];
    attribute_summary& known = attribute_summaries[row];
    const attribute_summary& summary =
        known.stamp == stamp ? known : attribute_summary_make(known, attributes, stamp);
    return {vram + map_row, attributes, tile_addressing_of(lcdc), pixel_row, cgb_tile_opaque, summary.uniform,
            summary.any_high, row, tile_set};
}

// The background's map row on line LY, and the window's (which is only
// meaningful when window_start_column is on screen).  The window's row is
// not LY - WY but its own line counter, which counts only the lines the
// window was shown on, so a window hidden for some lines goes on where it
// left off.
// Their map rows as VRAM offsets, and the pixel rows.
inline unsigned background_map_row(uint8_t lcdc) {
    unsigned v = (io_regs[IO_SCY] + ly_counter) & 0xFF;
    return ((lcdc & LCDC_BG_MAP) ? MAP_HIGH : MAP_LOW) + (v >> 3) * 32;
}
inline unsigned background_pixel_row() { return (io_regs[IO_SCY] + ly_counter) & 7; }
inline unsigned window_map_row(uint8_t lcdc) {
    return ((lcdc & LCDC_WINDOW_MAP) ? MAP_HIGH : MAP_LOW) + ((window_line_counter >> 3) & 31) * 32;
}
inline unsigned window_pixel_row() { return window_line_counter & 7; }

inline map_line background_line(uint8_t lcdc, bool colour) {
    return map_line_at(background_map_row(lcdc), background_pixel_row(), lcdc, colour);
}

inline map_line window_line(uint8_t lcdc, bool colour) {
    return map_line_at(window_map_row(lcdc), window_pixel_row(), lcdc, colour);
}

// The tiles of one pass: those whose attribute bit 7 equals priority, or
// all with force (monochrome mode always forces).
struct tile_pass {
    uint8_t priority;
    uint8_t force;
};
inline bool in_pass(uint8_t attributes, tile_pass pass) {
    return pass.force || (attributes & ATTR_PRIORITY) == pass.priority;
}

// Background tiles of the pass in columns 0..limit-1 of the line (the
// window, when shown, has the columns from limit on), painted over what
// sprites painted.  Colour 0 is never painted, so it shows the line's clear
// or a sprite drawn before.
void draw_background(const map_line& map, tile_pass pass, int limit);
// Window tiles of the pass from screen column start (WX - 7) to the right
// edge; columns left of 0 are not drawn.  Like the background's, their
// colour 0 is not painted: the window is part of the same layer.
void draw_window(const map_line& map, tile_pass pass, int start);

// The tiles the line shows, as the strips it was filled from hold them: the
// decoded row of background map column n at background_rows[n] (screen
// column x shows the background's pixel SCX + x, wrapping at 256) and of
// the window's column n at window_rows[n] (screen column x shows the
// window's pixel x - window_start), each with its map row's attributes.
struct line_tiles {
    const uint16_t* background_rows;
    const uint8_t* background_attributes;
    const uint16_t* window_rows;
    const uint8_t* window_attributes;
    unsigned scx;
    int window_start;
};
// Whether the strips of the line's layers hold every tile under columns
// left..right-1 as painting them now would give (so they are what the line
// shows once it is cleared); tiles filled in when so.
bool line_tiles_kept(line_tiles& tiles, int left, int right);

// The window's first screen column on this line, or SCREEN_WIDTH when the
// window is not shown (off, its Y condition not met this frame, or WX
// above 166).
inline int window_start_column(uint8_t lcdc) {
    if (!(lcdc & LCDC_WINDOW_ON) || !window_y_reached || io_regs[IO_WX] > 166) return SCREEN_WIDTH;
    return io_regs[IO_WX] - 7;
}
// After a whole line: the window's line counter counts the line if the
// window was shown on it.
inline void window_line_done(int window_start) {
    if (window_start < SCREEN_WIDTH) ++window_line_counter;
}

// ---- Sprites on the line ------------------------------------------------
//
// The console takes for each line the first ten OAM entries, in OAM order,
// whose rows cross it, whatever their X; the rest are not drawn on that
// line.  Of those ten, the ones that start on screen are found once per
// line and used by both sprite passes, in the order they are painted: the
// lowest priority first, so that each paints over those of lower priority.
// In monochrome mode the smaller X has priority, and at equal X the lower
// OAM index; in colour mode the lower OAM index.  How many there are, and
// how many of them are behind the background, is kept here for the
// renderers.  What the lines scan is worked out from OAM once for as long
// as OAM's change count (oam_changes) and the sprite height stand, and
// shared by the line's fetch time and its drawing.
constexpr unsigned SPRITES_PER_LINE = 10;
struct line_sprites {
    uint8_t count;
    uint8_t behind;  // how many of them have attribute bit 7 set
};
extern line_sprites render_sprites_found;

// The scan table standing for OAM and the sprite height as they are
// (render_sprites.cpp keeps it): while OAM's change count and LCDC bit 2
// stand as it says, the entries each visible line scans and those that
// start on screen.  A line with none of them on screen is answered by
// sprites_find without a call.
struct sprite_lines_view {
    uint32_t changes;  // oam_changes it holds at; 0: none
    uint8_t tall;      // LCDC bit 2 it holds for
    const uint64_t* entries_on_line;
    uint64_t on_screen;
};
extern sprite_lines_view sprite_lines;
inline bool sprite_lines_standing() {
    return sprite_lines.changes == oam_changes && sprite_lines.tall == (io_regs[IO_LCDC] & LCDC_TALL_SPRITES);
}
void sprites_find_on_line();
inline void sprites_find() {
    if (sprite_lines_standing() && !(sprite_lines.entries_on_line[ly_counter] & sprite_lines.on_screen)) {
        render_sprites_found.count = render_sprites_found.behind = 0;
        return;
    }
    sprites_find_on_line();
}
// What the line's sprites add to its drawing time, in cycles; the window
// starts at window_start (SCREEN_WIDTH: not on this line).
unsigned sprites_fetch_cycles(int window_start);
void sprites_draw(uint8_t priority, uint8_t force);
// Every sprite of the line in one pass, each left out where the line's
// tiles show over it: a sprite behind the background wherever the tile's
// colour is not 0, one in front (with front_covered, in colour mode with
// LCDC bit 0 set) where it is not 0 in a tile with attribute bit 7.  The
// line is cleared first.  It paints only where the tiles under the sprites
// are kept in the strips the line was filled from, and no sprite behind
// the background has priority over one in front that it overlaps; false,
// with nothing painted, otherwise.
bool sprites_draw_covered(bool front_covered);
// The entries the OAM scan takes for line LY with sprites of 16 rows (tall)
// or 8, a bit per entry.
uint64_t sprites_scanned(bool tall);
void sprites_clear();
// The sprite tables and their groups are built again when next asked for.
void sprites_forget_tables();

// Back to the state at process start: caches, sprite tables, sprite list.
void render_tiles_clear();
