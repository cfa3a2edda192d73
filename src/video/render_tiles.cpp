// The pieces both scanline renderers draw with: the prepared palettes, the
// painting of a tile cut by an edge, the clear of the line being drawn, and
// the loops that draw the background and window tiles of one map row.
#include "video/render_tiles.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"

line_state current_line = {0, SCREEN_WIDTH, 0, true};
line_sprites render_sprites_found;
opaque_palette dmg_bg_opaque;
opaque_palette dmg_obj_opaque[2];
opaque_palette cgb_tile_opaque[8];
opaque_palette cgb_obj_opaque[8];

namespace {

// The colours the prepared palettes were last built from.  All zero at
// start, like the prepared palettes themselves, which is consistent.
uint16_t dmg_opaque_source[3][4];
uint16_t cgb_bg_source[32];
uint16_t cgb_obj_source[32];

inline uint64_t in_lane(uint16_t colour, unsigned k) { return uint64_t{colour} << (16 * quad_lane(k)); }

void refresh_one(opaque_palette& palette, const uint16_t colours[4], uint16_t seen[4]) {
    if (std::equal(colours, colours + 4, seen)) return;
    std::copy(colours, colours + 4, seen);
    opaque_palette_build(palette, colours);
}

}  // namespace

// Quads are put together from two halves of two pixels each, so a palette
// is built with one OR per quad.
void opaque_palette_build(opaque_palette& palette, const uint16_t colours[4]) {
    std::copy(colours, colours + 4, palette.colours);
    uint64_t left[16], right[16];
    for (unsigned pair = 0; pair < 16; ++pair) {
        left[pair] = in_lane(colours[pair & 3], 0) | in_lane(colours[pair >> 2], 1);
        right[pair] = in_lane(colours[pair & 3], 2) | in_lane(colours[pair >> 2], 3);
    }
    for (unsigned index = 0; index < 256; ++index) palette.quads[index] = left[index & 15] | right[index >> 4];
}

void dmg_opaque_refresh() {
    refresh_one(dmg_bg_opaque, dmg_bg_palette, dmg_opaque_source[0]);
    refresh_one(dmg_obj_opaque[0], dmg_obj0_palette, dmg_opaque_source[1]);
    refresh_one(dmg_obj_opaque[1], dmg_obj1_palette, dmg_opaque_source[2]);
}

// Only the palettes whose colours changed are built again.
void cgb_opaque_rebuild() {
    cgb_colours_changed = 0;
    if (std::memcmp(cgb_bg_colours, cgb_bg_source, sizeof cgb_bg_source) != 0)
        for (int palette = 0; palette < 8; ++palette)
            refresh_one(cgb_tile_opaque[palette], cgb_bg_colours + 4 * palette, cgb_bg_source + 4 * palette);
    if (std::memcmp(cgb_obj_colours, cgb_obj_source, sizeof cgb_obj_source) != 0)
        for (int palette = 0; palette < 8; ++palette)
            refresh_one(cgb_obj_opaque[palette], cgb_obj_colours + 4 * palette, cgb_obj_source + 4 * palette);
}

// A tile cut by an edge: its pixels as a whole tile shows them, then the
// columns from 0 to edge - 1.
void paint_clipped(uint16_t* line, int col, uint16_t row, const opaque_palette& palette, bool masked, int edge) {
    uint16_t pixels[8];
    uint64_t left = palette.quads[row & 0xFF];
    uint64_t right = palette.quads[row >> 8];
    std::memcpy(pixels, &left, sizeof left);
    std::memcpy(pixels + 4, &right, sizeof right);
    int first = std::max(0, -col);
    int end = std::min(8, edge - col);
    for (int k = first; k < end; ++k)
        if (!masked || row_colour(row, k)) line[col + k] = pixels[k];
}

namespace {

// Colour 0 of each tile's palette over columns from..to-1, the tiles
// starting at column col with the map column given (the map row wraps);
// one colour throughout when the row's attributes are all the same.
void fill_by_tiles(uint16_t* line, const uint8_t* attributes, bool uniform, int col, unsigned column, int from,
                   int to) {
    if (uniform) {
        if (from < to) std::fill(line + from, line + to, cgb_bg_colours[(attributes[0] & 7) * 4]);
        return;
    }
    for (; col < to; col += 8, column = (column + 1) & 31) {
        int first = std::max(col, from), end = std::min(col + 8, to);
        if (first < end) std::fill(line + first, line + end, cgb_bg_colours[(attributes[column] & 7) * 4]);
    }
}

}  // namespace

void line_fill() {
    uint16_t* line = line_pixels();
    const line_state& state = current_line;
    if (!state.tiles_background) {
        std::fill(line, line + SCREEN_WIDTH, state.clear_colour);
    } else {
        unsigned scx = io_regs[IO_SCX];
        int window_start = state.tiles_window_start;
        fill_by_tiles(line, state.tiles_background, state.tiles_background_uniform, -static_cast<int>(scx & 7), scx >> 3,
                      0, std::min(window_start, SCREEN_WIDTH));
        if (window_start < SCREEN_WIDTH)
            fill_by_tiles(line, state.tiles_window, state.tiles_window_uniform, window_start, 0,
                          std::max(window_start, 0), SCREEN_WIDTH);
    }
    current_line.cleared = true;
}

namespace {

// The pixel row of tile slot 0 in the VRAM bank the attribute picks (bit 3
// times 0x400 is the bank size), flipped by bit 6; slot n's row is 16 n
// bytes on.
inline const uint8_t* tile_rows(const map_line& map, uint8_t attributes) {
    static_assert(ATTR_BANK << 10 == VRAM_BANK_SIZE);
    unsigned row = (attributes & ATTR_Y_FLIP) ? 7 - map.pixel_row : map.pixel_row;
    return vram + ((attributes & ATTR_BANK) << 10) + map.addressing.base + row * 2;
}

inline const uint8_t* tile_row_bytes(const map_line& map, const uint8_t* rows, unsigned column) {
    return rows + size_t{tile_slot(map.addressing, map.numbers[column])} * 16;
}

// The tile loops take their own copy of the map row, so that nothing they
// paint can be taken for a change to it.  With uniform set every tile has the
// attributes given.  The tiles cut by the screen's edges (the first one when
// SCX is not a multiple of 8, and the last) are drawn apart, so that the
// loop over the others has no edge to test.
struct tile_walk {
    int col;
    unsigned column;
    void next() {
        col += 8;
        column = (column + 1) & 31;
    }
};

// Tiles of a pass over a line that may hold sprites or tiles already, in
// columns up to edge - 1.  A tile whose row is colour 0 throughout paints
// nothing and is skipped; one over columns still clear is painted opaque,
// which is the same as masked since the clear is its colour 0.
template <bool uniform>
int background_layered(const map_line& row_given, tile_pass pass, uint8_t attributes, tile_walk at, int edge) {
    const map_line map = row_given;
    uint16_t* line = line_pixels();
    const line_state painted = current_line;
    const uint8_t* rows = tile_rows(map, attributes);
    auto draw = [&](bool on_screen) {
        if (!uniform) {
            attributes = map.attributes[at.column];
            if (!in_pass(attributes, pass)) return;
            rows = tile_rows(map, attributes);
        }
        const uint8_t* bytes = tile_row_bytes(map, rows, at.column);
        uint16_t both;
        std::memcpy(&both, bytes, sizeof both);
        if (both == 0) return;
        uint16_t row = decode_row(bytes, attributes & ATTR_X_FLIP);
        bool masked = at.col + 8 > painted.painted_left && at.col < painted.painted_right;
        const opaque_palette& palette = map.own[attributes & 7];
        if (!on_screen) paint_clipped(line, at.col, row, palette, masked, edge);
        else if (masked) paint_masked_on_screen(line, at.col, row, palette);
        else paint_opaque_on_screen(line, at.col, row, palette);
    };
    if (at.col < 0 && at.col < edge) {
        draw(false);
        at.next();
    }
    for (; at.col + 8 <= edge; at.next()) draw(true);
    if (at.col < edge) {
        draw(false);
        at.next();
    }
    return at.col;
}

// A map row's tile numbers and attributes twice over, so that a walk across
// the screen from any map column never wraps.
struct row_twice {
    uint8_t numbers[64];
    uint8_t attributes[64];
};

inline uint64_t eight_bytes(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The first byte, in memory order, that is not zero in a word that is not.
inline unsigned first_set_byte(uint64_t word) {
    return (std::endian::native == std::endian::little ? std::countr_zero(word) : std::countl_zero(word)) / 8;
}

// How many of the `most` tiles after numbers[0] are the same tile (number,
// and attributes unless uniform), compared eight at a time: the eight next
// bytes against the first one repeated.
template <bool uniform>
unsigned repeats(const uint8_t* numbers, const uint8_t* attributes, unsigned most) {
    constexpr uint64_t every_byte = 0x0101010101010101u;
    for (unsigned count = 0; count < most; count += 8) {
        uint64_t differ = eight_bytes(numbers + 1 + count) ^ (numbers[0] * every_byte);
        if (!uniform) differ |= eight_bytes(attributes + 1 + count) ^ (attributes[0] * every_byte);
        if (differ) return std::min(most, count + first_set_byte(differ));
    }
    return most;
}

// The first thing painted on a line, when every tile of the row is in the
// pass and the pass runs to the right edge: every tile is painted opaque, so
// that is the line's clear as well.  Maps repeat tiles (a blank tile across
// a sky, a ground pattern): a tile the same as the one before it, with the
// same attributes, paints the same pixels without another look at VRAM, and
// so do the equal tiles that follow it, counted eight at a time.
template <bool uniform>
int background_whole(const map_line& row_given, tile_pass, uint8_t attributes, tile_walk at, int) {
    const map_line map = row_given;
    uint16_t* line = line_pixels();
    row_twice twice;
    std::memcpy(twice.numbers, map.numbers, 32);
    std::memcpy(twice.numbers + 32, map.numbers, 32);
    if (!uniform) {
        std::memcpy(twice.attributes, map.attributes, 32);
        std::memcpy(twice.attributes + 32, map.attributes, 32);
    }
    const uint8_t* numbers = twice.numbers + at.column;
    const uint8_t* attribute_row = twice.attributes + at.column;
    const uint8_t* rows = tile_rows(map, attributes);
    const opaque_palette* palette = &map.own[attributes & 7];
    auto row_of = [&](unsigned tile) {
        if (!uniform) {
            attributes = attribute_row[tile];
            rows = tile_rows(map, attributes);
            palette = &map.own[attributes & 7];
        }
        return decode_row(rows + tile_slot(map.addressing, numbers[tile]) * 16, attributes & ATTR_X_FLIP);
    };
    int col = at.col;
    unsigned tile = 0;
    if (col < 0) {
        uint16_t row = row_of(tile++);
        paint_clipped(line, col, row, *palette, false);
        col += 8;
    }
    unsigned seen = 0x10000;  // no tile number and attributes
    uint64_t left = 0, right = 0;
    for (; col <= SCREEN_WIDTH - 8; col += 8, ++tile) {
        unsigned key = uniform ? numbers[tile] : numbers[tile] | attribute_row[tile] << 8;
        if (key != seen) {
            seen = key;
            uint16_t row = row_of(tile);
            left = palette->quads[row & 0xFF];
            right = palette->quads[row >> 8];
        } else if (numbers[tile + 1] == numbers[tile] && (uniform || attribute_row[tile + 1] == attribute_row[tile])) {
            unsigned more = repeats<uniform>(numbers + tile, attribute_row + tile, (SCREEN_WIDTH - 8 - col) / 8);
            for (unsigned k = 0; k < more; ++k, col += 8) paint_quads(line, col, left, right);
            tile += more;
        }
        paint_quads(line, col, left, right);  // the last tile of a run, or the only one
    }
    if (col < SCREEN_WIDTH) {
        uint16_t row = row_of(tile);
        paint_clipped(line, col, row, *palette, false);
        col += 8;
    }
    return col;
}

using background_loop = int (*)(const map_line&, tile_pass, uint8_t, tile_walk, int);
constexpr background_loop background_loops[2][2] = {  // [whole][uniform]
    {background_layered<false>, background_layered<true>},
    {background_whole<false>, background_whole<true>},
};

inline bool every_tile_in_pass(const map_line& map, tile_pass pass) {
    if (map.uniform) return in_pass(map.attributes[0], pass);
    return pass.force || (pass.priority == 0 && !map.any_high);
}

// Whether a uniform row has no tile in the pass.
inline bool uniform_outside(const map_line& map, tile_pass pass) {
    return map.uniform && !in_pass(map.attributes[0], pass);
}

// The tiles of a pass from column `first.col` (at most 0 for a walk that
// covers the whole line) to edge - 1.  When they are the first thing
// painted, cover the whole line and are all in the pass, every tile is
// painted opaque and the line needs no clear.
void draw_tiles(const map_line& map, tile_pass pass, tile_walk first, int edge) {
    if (uniform_outside(map, pass) || first.col >= edge) return;
    bool whole = !current_line.cleared && first.col <= 0 && edge >= SCREEN_WIDTH && every_tile_in_pass(map, pass);
    if (!whole) line_clear();
    int col = background_loops[whole][map.uniform](map, pass, map.attributes[0], first, edge);
    current_line.cleared = true;
    line_mark_painted(std::max(first.col, 0), std::min(col, edge));
}

}  // namespace

void draw_background(const map_line& map, tile_pass pass, int limit) {
    unsigned scx = io_regs[IO_SCX];
    draw_tiles(map, pass, {-static_cast<int>(scx & 7), scx >> 3}, std::min(limit, SCREEN_WIDTH));
}

void draw_window(const map_line& map, tile_pass pass, int start) { draw_tiles(map, pass, {start, 0}, SCREEN_WIDTH); }

void render_tiles_clear() {
    current_line = {0, SCREEN_WIDTH, 0, true};
    render_sprites_found = {};
    sprites_clear();
    dmg_bg_opaque = {};
    std::fill(dmg_obj_opaque, dmg_obj_opaque + 2, opaque_palette{});
    std::fill(cgb_tile_opaque, cgb_tile_opaque + 8, opaque_palette{});
    std::fill(cgb_obj_opaque, cgb_obj_opaque + 8, opaque_palette{});
    std::memset(dmg_opaque_source, 0, sizeof dmg_opaque_source);
    std::fill(cgb_bg_source, cgb_bg_source + 32, 0);
    std::fill(cgb_obj_source, cgb_obj_source + 32, 0);
}
