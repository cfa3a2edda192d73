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
line_copy line_copies[SCREEN_HEIGHT];
line_copy window_copies[SCREEN_HEIGHT];
line_sprites render_sprites_found;
attribute_summary attribute_summaries[VRAM_MAP_ROWS];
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
// The decoding of the monochrome palettes (dmg_palettes_decodes) the
// prepared ones were last brought up to; 0: none.
uint32_t dmg_opaque_decodes;
// Counts every change of the prepared tile palettes (dmg_bg_opaque and
// cgb_tile_opaque), for the strips below, and every time they are all
// forgotten.
uint64_t tile_palettes_serial;

inline uint64_t in_lane(uint16_t colour, unsigned k) { return uint64_t{colour} << (16 * quad_lane(k)); }

// Whether the palette was built again.
bool refresh_one(opaque_palette& palette, const uint16_t colours[4], uint16_t seen[4]) {
    if (std::equal(colours, colours + 4, seen)) return false;
    std::copy(colours, colours + 4, seen);
    opaque_palette_build(palette, colours);
    return true;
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

// Nothing to look at while the palettes stand as they were decoded.
void dmg_opaque_refresh() {
    if (dmg_opaque_decodes == dmg_palettes_decodes) return;
    dmg_opaque_decodes = dmg_palettes_decodes;
    if (refresh_one(dmg_bg_opaque, dmg_bg_palette, dmg_opaque_source[0])) ++tile_palettes_serial;
    refresh_one(dmg_obj_opaque[0], dmg_obj0_palette, dmg_opaque_source[1]);
    refresh_one(dmg_obj_opaque[1], dmg_obj1_palette, dmg_opaque_source[2]);
}

// Only the palettes whose colours changed are built again.
void cgb_opaque_rebuild() {
    cgb_colours_changed = 0;
    if (std::memcmp(cgb_bg_colours, cgb_bg_source, sizeof cgb_bg_source) != 0)
        for (int palette = 0; palette < 8; ++palette)
            if (refresh_one(cgb_tile_opaque[palette], cgb_bg_colours + 4 * palette, cgb_bg_source + 4 * palette))
                ++tile_palettes_serial;
    if (std::memcmp(cgb_obj_colours, cgb_obj_source, sizeof cgb_obj_source) != 0)
        for (int palette = 0; palette < 8; ++palette)
            refresh_one(cgb_obj_opaque[palette], cgb_obj_colours + 4 * palette, cgb_obj_source + 4 * palette);
}

[[gnu::noinline]] const attribute_summary& attribute_summary_make(attribute_summary& summary,
                                                                 const uint8_t* attributes, uint64_t stamp) {
    uint64_t first = attributes[0] * 0x0101010101010101u;
    uint64_t differ = 0, all = 0;
    for (unsigned i = 0; i < 32; i += 8) {
        uint64_t eight;
        std::memcpy(&eight, attributes + i, sizeof eight);
        differ |= eight ^ first;
        all |= eight;
    }
    summary = {stamp, differ == 0, (all & 0x8080808080808080u) != 0};
    return summary;
}

void attribute_summaries_forget() { std::fill(attribute_summaries, attribute_summaries + VRAM_MAP_ROWS, attribute_summary{}); }

namespace {

// A tile's eight pixels, of the colour numbers in row, cut by an edge:
// only the columns from 0 to edge - 1 are written.
void paint_pixels_clipped(uint16_t* line, int col, uint16_t row, const uint16_t* pixels, bool masked, int edge) {
    int first = std::max(0, -col);
    int end = std::min(8, edge - col);
    for (int k = first; k < end; ++k)
        if (!masked || row_colour(row, k)) line[col + k] = pixels[k];
}

}  // namespace

// A tile cut by an edge: its pixels as a whole tile shows them, then the
// columns from 0 to edge - 1.
void paint_clipped(uint16_t* line, int col, uint16_t row, const opaque_palette& palette, bool masked, int edge) {
    uint16_t pixels[8];
    uint64_t left = palette.quads[row & 0xFF];
    uint64_t right = palette.quads[row >> 8];
    std::memcpy(pixels, &left, sizeof left);
    std::memcpy(pixels + 4, &right, sizeof right);
    paint_pixels_clipped(line, col, row, pixels, masked, edge);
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

// Tiles of a pass painted again over sprites: from column at.col up to
// limit - 1, a tile cut by column edge (the window's start, or the screen's
// right edge) cut there.  Colour 0 is not painted, so it shows what was
// painted before, and a tile whose row is colour 0 throughout is skipped.
template <bool uniform>
void tiles_repaint(const map_line& row_given, tile_pass pass, uint8_t attributes, tile_walk at, int limit, int edge) {
    line_copy_forget();
    const map_line map = row_given;
    uint16_t* line = line_pixels();
    const uint8_t* rows = tile_rows(map, attributes);
    for (; at.col < limit; at.next()) {
        if (!uniform) {
            attributes = map.attributes[at.column];
            if (!in_pass(attributes, pass)) continue;
            rows = tile_rows(map, attributes);
        }
        const uint8_t* bytes = tile_row_bytes(map, rows, at.column);
        uint16_t both;
        std::memcpy(&both, bytes, sizeof both);
        if (both == 0) continue;
        uint16_t row = decode_row(bytes, attributes & ATTR_X_FLIP);
        const opaque_palette& palette = map.own[attributes & 7];
        if (at.col >= 0 && at.col + 8 <= edge) paint_masked_on_screen(line, at.col, row, palette);
        else paint_clipped(line, at.col, row, palette, true, edge);
    }
}

// ---- Strips: map lines kept painted from one frame to the next ----------
//
// Most lines show what they showed in the frame before, perhaps scrolled.
// So each map line the whole-line pass draws (a map row and the pixel row of
// its tiles) is kept painted as a strip of all 32 tiles, 256 pixels, each
// tile at 8 times its map column: the screen's 160 columns are then a copy
// out of the strip from pixel SCX on, wrapping at its end, whatever the fine
// scroll.  A strip belongs to its map line, not to a screen line: scrolled
// in Y, a screen line shows the strip that another one showed the frame
// before.  A strip holds only the tiles painted into it so far (those shown
// since it was started) and is kept while it is what painting the tiles
// again would give: the same map line, tile area and mode, the same tile
// palettes, and no VRAM write since it was started to the tile data it can
// take tiles from.  A write to the map row itself (a game drawing into its
// map) only has the columns whose entries changed painted again: the strip
// keeps the entries it was painted from.  Its version changes whenever
// pixels it holds change, so that a line that holds a copy of it knows
// whether the copy still stands.
template <unsigned width>
struct strip {
    uint32_t shape;        // strip_shape of its map line; 0: none
    uint32_t painted;      // bit n: tile of map column n is in pixels
    uint32_t version;      // from strip_versions; never 0
    uint32_t used;         // background strips: background_uses when last used
    uint64_t palettes;     // tile_palettes_serial when it was started
    uint64_t vram_serial;  // vram_write_serial when it was last found good
    uint16_t key;          // background strips: the map line's map_line_key
    uint8_t entries[64];   // the row's 32 tile numbers, then their 32 attributes
    uint16_t rows[32];     // bit n of painted set: the decoded row of map column n
    uint16_t pixels[width];
};
uint32_t strip_versions;

// The background's strips: a few more than the screen has lines, so that
// every line of a frame keeps one and a scroll finds free ones for the map
// lines it brings in.  Pixels 256-271 hold tiles 0 and 1 again, so that 16
// pixels from any place on are one run.  background_index holds for each
// map line the strip last taken for it, which is still its own while the
// strip's key says so.
constexpr unsigned BACKGROUND_STRIPS = SCREEN_HEIGHT + 8;
using background_strip = strip<256 + 16>;
background_strip background_strips[BACKGROUND_STRIPS];
uint8_t background_index[2 * 32 * 8];
static_assert(BACKGROUND_STRIPS <= 256);
// Counts the uses of background strips: a strip used in the last
// SCREEN_HEIGHT of them is likely to be used again in the next frame.
uint32_t background_uses = SCREEN_HEIGHT;
unsigned background_clock;  // where the search for a strip to take over goes on

// The window's map lines, one strip for each line of the window's own line
// counter: it holds the window's map row from its column 0 at pixel 0, the
// window's own pixel 0 (the window is never scrolled, and at most 21 of its
// tiles are ever shown).  Their pages are only touched where a window is
// shown.
using window_strip = strip<21 * 8>;
window_strip window_strips[SCREEN_HEIGHT];

// A map line in one number: bit 8 the map (0x9C00), then its row (0-31)
// and the pixel row, so that bits 7-0 are the line of the 256 the map has.
inline unsigned map_line_key(const map_line& map) { return unsigned{map.row} << 3 | map.pixel_row; }

// What a strip of a map line is made from, besides VRAM and the palettes,
// in one word: the map line (its key), the tile area and the mode.
inline uint32_t strip_shape_of(unsigned key, unsigned tile_set) { return 1u << 31 | tile_set << 18 | key; }
inline uint32_t strip_shape(const map_line& map) { return strip_shape_of(map_line_key(map), map.tile_set); }

// A background strip to take over for a map line that has none: one not
// used lately whose map line is not due on the rest of this frame's lines
// as SCY stands; failing that, one not due; failing that, any.
[[gnu::noinline]] unsigned background_strip_free(unsigned map_select) {
    unsigned due_from = (io_regs[IO_SCY] + ly_counter + 1) & 0xFF;
    unsigned due = SCREEN_HEIGHT - 1 - ly_counter;
    unsigned not_due = BACKGROUND_STRIPS;
    for (unsigned tries = 0; tries < BACKGROUND_STRIPS; ++tries) {
        unsigned at = background_clock;
        background_clock = at + 1 == BACKGROUND_STRIPS ? 0 : at + 1;
        const background_strip& kept = background_strips[at];
        if ((kept.key >> 8) == map_select && ((kept.key - due_from) & 0xFF) < due) continue;
        if (background_uses - kept.used >= SCREEN_HEIGHT) return at;
        if (not_due == BACKGROUND_STRIPS) not_due = at;
    }
    return not_due < BACKGROUND_STRIPS ? not_due : background_clock;
}

// Stamps a background strip as used now.
inline background_strip& background_strip_use(background_strip& kept) {
    kept.used = ++background_uses;
    return kept;
}

// The background strip of the map line, its own or one taken over for it
// (which strip_for then starts afresh).
unsigned background_strip_of(const map_line& map) {
    unsigned key = map_line_key(map);
    unsigned at = background_index[key];
    if (background_strips[at].key != key) {
        at = background_strip_free(key >> 8);
        background_index[key] = static_cast<uint8_t>(at);
        background_strips[at].key = static_cast<uint16_t>(key);
        background_strips[at].shape = 0;
    }
    return at;
}

// The newest stamp of the VRAM blocks a map row's tiles come from: the 4 KiB
// of tile data the tile area spans, in bank 0 and, in colour mode (tiles
// from either bank), in bank 1.  There are four such sets of blocks (mode,
// tile area); each one's newest stamp is worked out again only once VRAM
// has been written since.
struct newest_stamp {
    uint64_t serial = ~uint64_t{0};  // vram_write_serial it was worked out at
    uint64_t newest;
};
// By the set of blocks (map_line::tile_set): colour << 1 | tile area at
// 0x8800.
newest_stamp newest_stamps[4];

[[gnu::noinline]] uint64_t tile_set_newest_find(unsigned set) {
    constexpr unsigned bank_blocks = VRAM_BANK_SIZE / VRAM_BLOCK_SIZE;
    unsigned tile_block = (set & 1) * (0x800 / VRAM_BLOCK_SIZE);
    uint64_t newest = 0;
    for (unsigned bank = 0; bank <= set >> 1; ++bank) {
        const uint64_t* stamps = vram_block_stamps + bank * bank_blocks;
        newest = std::max({newest, stamps[tile_block], stamps[tile_block + 1], stamps[tile_block + 2],
                           stamps[tile_block + 3]});
    }
    newest_stamps[set] = {vram_write_serial, newest};
    return newest;
}

inline uint64_t tile_set_newest(unsigned set) {
    const newest_stamp& known = newest_stamps[set];
    if (known.serial == vram_write_serial) return known.newest;
    return tile_set_newest_find(set);
}

inline uint64_t strip_tiles_newest(const map_line& map) { return tile_set_newest(map.tile_set); }

// Where in vram_map_row_stamps the stamps of the map row's entries are: its
// tile numbers, then, in colour mode, their attributes (else the numbers
// again).
struct map_row_stamps {
    uint8_t numbers, attributes;
};
inline bool tile_set_colour(unsigned set) { return set >> 1; }
inline map_row_stamps map_row_stamps_at(unsigned row, unsigned tile_set) {
    unsigned attributes = tile_set_colour(tile_set) ? row + VRAM_MAP_ROWS : row;
    return {static_cast<uint8_t>(row), static_cast<uint8_t>(attributes)};
}

// The newest stamp of the entries of map row `row` (of the 64), its tiles
// from tile set `tile_set`.
inline uint64_t map_row_newest(unsigned row, unsigned tile_set) {
    uint64_t newest = vram_map_row_stamps[row];
    if (tile_set_colour(tile_set)) newest = std::max(newest, vram_map_row_stamps[row + VRAM_MAP_ROWS]);
    return newest;
}

// The map columns whose tile number or attributes differ from those the
// strip was painted from, a bit per column; the strip takes the row's now.
uint32_t strip_entries_renew(uint8_t* entries, const map_line& map) {
    uint32_t changed = 0;
    for (unsigned half = 0; half < 2; ++half) {
        const uint8_t* now = half ? map.attributes : map.numbers;
        uint8_t* seen = entries + 32 * half;
        for (unsigned at = 0; at < 32; at += 8) {
            uint64_t a, b;
            std::memcpy(&a, now + at, sizeof a);
            std::memcpy(&b, seen + at, sizeof b);
            if (a == b) continue;
            for (unsigned k = 0; k < 8; ++k)
                if (now[at + k] != seen[at + k]) changed |= 1u << (at + k);
        }
        std::memcpy(seen, now, 32);
    }
    return changed;
}

// The strip for this map line (whose strip_shape is shape), started afresh
// (with no tile in it) unless it still holds, with the columns whose entries
// were written since painted again.  One that holds is good up to the serial
// of now, so until the next VRAM write it is known good without a look at
// the stamps or the entries.
template <unsigned width>
[[gnu::noinline]] strip<width>& strip_renew(strip<width>& kept, const map_line& map, uint32_t shape) {
    if (kept.shape == shape && kept.palettes == tile_palettes_serial && strip_tiles_newest(map) <= kept.vram_serial) {
        uint32_t changed = strip_entries_renew(kept.entries, map);
        if (kept.painted & changed) {
            kept.painted &= ~changed;
            kept.version = ++strip_versions;
        }
        kept.vram_serial = vram_write_serial;
        return kept;
    }
    kept.shape = shape;
    kept.painted = 0;
    kept.version = ++strip_versions;
    kept.palettes = tile_palettes_serial;
    kept.vram_serial = vram_write_serial;
    std::memcpy(kept.entries, map.numbers, 32);
    std::memcpy(kept.entries + 32, map.attributes, 32);
    return kept;
}

// Whether the strip of a map line whose strip_shape is shape, from map row
// `row` and tile set `tile_set`, holds what painting its tiles now would
// give; one that does is then good up to the serial of now.
template <unsigned width>
inline bool strip_good(strip<width>& kept, uint32_t shape, unsigned row, unsigned tile_set) {
    if (kept.shape != shape || kept.palettes != tile_palettes_serial) return false;
    if (kept.vram_serial == vram_write_serial) return true;
    if (tile_set_newest(tile_set) > kept.vram_serial || map_row_newest(row, tile_set) > kept.vram_serial) return false;
    kept.vram_serial = vram_write_serial;
    return true;
}

template <unsigned width>
inline strip<width>& strip_for(strip<width>& kept, const map_line& map, uint32_t shape) {
    return strip_good(kept, shape, map.row, map.tile_set) ? kept : strip_renew(kept, map, shape);
}

// Paints into the strip the tiles of the map columns in `wanted` that it does
// not hold yet, each from its decoded row: bank, flips and palette are
// settled per tile.  A background strip's tiles 0 and 1 are copied again
// after its end.
template <bool uniform, unsigned width>
void strip_paint(strip<width>& into, const map_line& map, uint8_t attributes, uint32_t missing) {
    const uint8_t* rows = tile_rows(map, attributes);
    const opaque_palette* palette = &map.own[attributes & 7];
    into.painted |= missing;
    for (; missing != 0; missing &= missing - 1) {
        unsigned column = static_cast<unsigned>(std::countr_zero(missing));
        if (!uniform) {
            attributes = map.attributes[column];
            rows = tile_rows(map, attributes);
            palette = &map.own[attributes & 7];
        }
        uint16_t row = decode_row(tile_row_bytes(map, rows, column), attributes & ATTR_X_FLIP);
        into.rows[column] = static_cast<uint16_t>(row);
        paint_opaque_on_screen(into.pixels, static_cast<int>(column * 8), row, *palette);
        if constexpr (width > 256)
            if (column < 2) paint_opaque_on_screen(into.pixels, static_cast<int>(256 + column * 8), row, *palette);
    }
}

template <unsigned width>
[[gnu::noinline]] void strip_paint_missing(strip<width>& into, const map_line& map, uint32_t missing) {
    if (map.uniform) strip_paint<true>(into, map, map.attributes[0], missing);
    else strip_paint<false>(into, map, map.attributes[0], missing);
}

template <unsigned width>
inline void strip_paint_wanted(strip<width>& into, const map_line& map, uint32_t wanted) {
    uint32_t missing = wanted & ~into.painted;
    if (missing) strip_paint_missing(into, map, missing);
}

// `words` groups of four pixels, copied as 8-byte words.
inline void words_copy(uint16_t* to, const uint16_t* from, unsigned words) {
    std::memcpy(to, from, words * sizeof(uint64_t));
}

// n pixels of a background strip from pixel `from` on, wrapping at 256: one
// run where the copy of tiles 0 and 1 after the end reaches far enough,
// else two.
[[gnu::always_inline]] inline void strip_pixels_copy(uint16_t* to, const uint16_t* pixels, unsigned from, unsigned n) {
    constexpr unsigned held = 256 + 16;
    if (n == SCREEN_WIDTH) {
        if (from <= held - SCREEN_WIDTH) {
            // The whole line in one run, of a size the compiler knows.
            std::memcpy(to, pixels + from, SCREEN_WIDTH * sizeof *to);
            return;
        }
        // Wrapped: the first run is taken on to a whole number of groups of
        // four pixels, at most three of them from the copy of tile 0 after
        // the end (which holds what pixels 0-2 hold), so that both runs are
        // whole 8-byte words and need no tail.
        unsigned first = (256 - from + 3) & ~3u;
        words_copy(to, pixels + from, first / 4);
        words_copy(to + first, pixels + (from + first - 256), (SCREEN_WIDTH - first) / 4);
        return;
    }
    unsigned first = std::min(n, held - from);
    std::memcpy(to, pixels + from, first * sizeof *to);
    if (first < n) std::memcpy(to + first, pixels + (from + first - 256), (n - first) * sizeof *to);
}

// The map columns a copy of the background's columns 0..end-1 shows, a bit
// per column, kept for the copy's where (SCX << 8 | end) it was worked out
// for: on a screen scrolled every frame it is worked out once a frame.
// A where of 0 (no columns) is never asked for.
struct copy_columns {
    uint32_t where;
    uint32_t wanted;
};
copy_columns background_columns;

[[gnu::noinline]] uint32_t copy_columns_make(uint32_t where) {
    unsigned offset = where >> 8, end = where & 0xFF;
    unsigned shown = (offset % 8 + end + 7) / 8;  // at most 21 tiles
    background_columns = {where, std::rotl((1u << shown) - 1, static_cast<int>(offset / 8))};
    return background_columns.wanted;
}

inline uint32_t copy_columns_of(uint32_t where) {
    return background_columns.where == where ? background_columns.wanted : copy_columns_make(where);
}

// Columns 0..end-1 of the line as the background's map row shows them, a
// copy out of its strip: screen column x shows the strip's pixel SCX + x,
// wrapping at its end.
// The copy itself, from a strip that holds every column shown; where is
// SCX (offset) << 8 | end.
inline void strip_copy_out(const background_strip& kept, uint16_t* line, unsigned offset, int end, uint32_t where) {
    // The strip's pixels in the columns shown stay as they are while its
    // version stands (tiles are only ever added to it), so a line that holds
    // this very copy holds it still.
    line_copy& copy = line_copies[ly_counter];
    if (copy.version == kept.version && copy.where == where) return;
    copy = {kept.version, where};
    // A copy of the window from a start left of this copy's end is painted
    // over: every one, under a whole line's copy (the window starts left of
    // column 160 wherever it is shown).
    line_copy& window = window_copies[ly_counter];
    if (end == SCREEN_WIDTH) window.version = 0;
    else if (window.version && static_cast<int>(window.where) - 7 < end) window.version = 0;
    // The pixels last, with nothing left to do after them.
    strip_pixels_copy(line, kept.pixels, offset, static_cast<unsigned>(end));
}

void strip_copy(const map_line& map, uint16_t* line, int end) {
    unsigned offset = io_regs[IO_SCX];
    uint32_t where = offset << 8 | static_cast<unsigned>(end);
    background_strip& kept =
        strip_for(background_strip_use(background_strips[background_strip_of(map)]), map, strip_shape(map));
    strip_paint_wanted(kept, map, copy_columns_of(where));
    strip_copy_out(kept, line, offset, end, where);
}

// The strip its map line (key, tiles from tile set `tile_set`) last had,
// stamped as used, when that strip holds every column a whole line's copy
// at `where` shows as painting them now would give: then the map line
// itself is not needed for the copy.  Null when it does not.
background_strip* strip_kept_for(unsigned key, unsigned tile_set, uint32_t where) {
    background_strip& kept = background_strips[background_index[key]];
    if (kept.key != key || !strip_good(kept, strip_shape_of(key, tile_set), key >> 3, tile_set) ||
        (copy_columns_of(where) & ~kept.painted))
        return nullptr;
    return &background_strip_use(kept);
}

// Columns start..159 of the line as the window's map row shows them, a copy
// out of the window's strip for this line of the window: screen column x
// shows the strip's pixel x - start (start is WX - 7, below 0 for WX under
// 7, whose columns left of the screen are not shown).  Like the
// background's, a line that holds this very copy is left as it is.
void window_copy(const map_line& map, uint16_t* line, int start) {
    auto first = static_cast<unsigned>(std::max(0, -start));
    auto shown = static_cast<unsigned>(SCREEN_WIDTH - start);  // the window's pixels 0..shown-1 reach the edge
    uint32_t wanted = (1u << ((shown + 7) / 8)) - 1;
    unsigned counted = window_line_counter;
    window_strip& kept =
        strip_for(window_strips[counted < SCREEN_HEIGHT ? counted : counted - SCREEN_HEIGHT], map, strip_shape(map));
    strip_paint_wanted(kept, map, wanted);
    line_copy& copy = window_copies[ly_counter];
    auto where = static_cast<uint32_t>(start + 7);
    if (copy.version == kept.version && copy.where == where) return;
    std::memcpy(line + start + first, kept.pixels + first, (shown - first) * sizeof *line);
    copy = {kept.version, where};
}

// ---- Lines left as they are ----------------------------------------------
//
// A line filled from the same registers as when it was last filled (SCY,
// SCX, the maps and tile area of LCDC, the window's start and line), whose
// copies nothing has painted over since, still holds its fill while the
// tile palettes and the VRAM its map lines are made from stand: then not
// even its map rows are looked up (on a line with no sprite) nor its strips
// looked at.
struct line_fill_record {
    uint32_t registers;    // fill_registers(): SCY, SCX, LCDC bits 6, 4 and 3
    uint32_t window;       // the window's start + 7 and its line counter
    uint64_t palettes;     // tile_palettes_serial then
    uint64_t vram_serial;  // vram_write_serial when it was last found good
    // Where the stamps of what the line is made from are, found at its
    // first look at them after its fill (they follow from the registers
    // above): its map rows' in vram_map_row_stamps, background's then
    // window's (a layer not shown repeats the other), and 1 + the tile set of
    // its tiles; 0: not found yet.
    map_row_stamps rows[2];
    uint8_t tile_set;
};
line_fill_record fill_records[SCREEN_HEIGHT];

// LCDC, STAT, SCY and SCX are neighbours (0xFF40-0xFF43), so the registers a
// line's record keeps are one load of the four and a mask that keeps LCDC's
// map and tile-area bits, SCY and SCX: a screen scrolled every frame fails
// its lines' records on this one compare.
static_assert(IO_STAT == IO_LCDC + 1 && IO_SCY == IO_LCDC + 2 && IO_SCX == IO_LCDC + 3);
inline uint32_t fill_registers() {
    constexpr uint8_t kept[4] = {0x58, 0x00, 0xFF, 0xFF};  // LCDC, STAT, SCY, SCX
    constexpr uint32_t mask = std::bit_cast<uint32_t>(kept);
    uint32_t four;
    std::memcpy(&four, io_regs + IO_LCDC, sizeof four);
    return four & mask;
}

// The window's start + 7 and its line counter.
inline uint32_t fill_window(int window_start) {
    return static_cast<uint32_t>(window_start + 7) | window_line_counter << 8;
}

// Where the stamps of what line LY is made from are, for its record: found
// once after each fill, from the registers as they stand (they are those the
// record keeps), the tiles from tile set `tile_set`.
[[gnu::noinline]] void line_fill_sources_find(line_fill_record& record, unsigned tile_set, int window_start) {
    uint8_t lcdc = io_regs[IO_LCDC];
    unsigned shown = vram_map_row_of(window_start > 0 ? background_map_row(lcdc) : window_map_row(lcdc));
    unsigned window = window_start < SCREEN_WIDTH ? vram_map_row_of(window_map_row(lcdc)) : shown;
    record.rows[0] = map_row_stamps_at(shown, tile_set);
    record.rows[1] = map_row_stamps_at(window, tile_set);
    record.tile_set = static_cast<uint8_t>(1 + tile_set);
}

// Whether line LY, whose record says what it was last filled from and whose
// registers stand, holds what filling it now would give: its copies are
// there, and nothing it is made from has been written since it was last
// found good.  Only lines whose registers stand come here, so it is kept
// out of line_fill_tiles and line_fill.
[[gnu::noinline]] bool line_fill_holds(line_fill_record& record, unsigned tile_set, int window_start) {
    unsigned line = ly_counter;
    if ((window_start > 0 && !line_copies[line].version) ||
        (window_start < SCREEN_WIDTH && !window_copies[line].version))
        return false;
    uint64_t serial = vram_write_serial;
    if (record.vram_serial == serial) return true;
    if (!record.tile_set) line_fill_sources_find(record, tile_set, window_start);
    const uint64_t* stamps = vram_map_row_stamps;
    const map_row_stamps* rows = record.rows;
    uint64_t newest = std::max({tile_set_newest(record.tile_set - 1u), stamps[rows[0].numbers],
                                stamps[rows[0].attributes], stamps[rows[1].numbers], stamps[rows[1].attributes]});
    if (newest > record.vram_serial) return false;
    record.vram_serial = serial;
    return true;
}

// The record of a line just filled.
inline void line_fill_recorded(line_fill_record& record, uint32_t registers, int window_start) {
    record.registers = registers;
    record.window = fill_window(window_start);
    record.palettes = tile_palettes_serial;
    record.vram_serial = vram_write_serial;
    record.tile_set = 0;
}

// The background's columns are copied from its strip, the window's from its
// own, and the record says what the line was filled from (written first:
// the copies change nothing it keeps).
[[gnu::noinline]] void line_fill_layers(line_fill_record& record, uint32_t registers, const map_line& background,
                                        const map_line& window, int window_start) {
    line_fill_recorded(record, registers, window_start);
    uint16_t* line = line_pixels();
    if (window_start > 0) strip_copy(background, line, std::min(window_start, SCREEN_WIDTH));
    if (window_start < SCREEN_WIDTH) {
        // The window paints from its start on, over a copy that reached
        // further right.
        line_copy& copy = line_copies[ly_counter];
        if (copy.version && static_cast<int>(copy.where & 0xFF) > window_start) copy.version = 0;
        window_copy(window, line, window_start);
    }
}

// The same for a line without the window, the most common line of all,
// which then has nothing to carry past its copy.
[[gnu::noinline]] void line_fill_background(line_fill_record& record, uint32_t registers,
                                            const map_line& background) {
    line_fill_recorded(record, registers, SCREEN_WIDTH);
    strip_copy(background, line_pixels(), SCREEN_WIDTH);
}

// The map line the background shows on line LY as map_line_key has it,
// from the registers alone: the map (LCDC bit 3) and the line of its 256.
inline unsigned background_line_key(uint8_t lcdc) {
    static_assert(LCDC_BG_MAP << 5 == 0x100);
    return static_cast<unsigned>(lcdc & LCDC_BG_MAP) << 5 | ((io_regs[IO_SCY] + ly_counter) & 0xFF);
}

// A whole line copied from its background strip, found good for it by
// line_fill_kept: out of line, so that line_fill_kept calls nothing on its
// usual way and keeps no register across a call.
[[gnu::noinline]] void strip_line_copy(const background_strip& kept) {
    unsigned offset = io_regs[IO_SCX];
    strip_copy_out(kept, line_pixels(), offset, SCREEN_WIDTH, offset << 8 | SCREEN_WIDTH);
}

// line_fill_kept where the strip has to be looked at against the stamps or
// the columns the copy shows worked out again.
template <bool colour>
[[gnu::noinline]] const background_strip* line_fill_kept_looked(line_fill_record& record, uint32_t registers,
                                                                 uint8_t lcdc) {
    uint32_t where = unsigned{io_regs[IO_SCX]} << 8 | SCREEN_WIDTH;
    const background_strip* kept = strip_kept_for(background_line_key(lcdc), tile_set_for(lcdc, colour), where);
    if (kept) line_fill_recorded(record, registers, SCREEN_WIDTH);
    return kept;
}

// The strip a line without the window is copied from when the strip its
// map line last had still holds it (as on a screen scrolled every frame),
// with the line's record then written (the copy changes nothing it keeps);
// null when it does not hold it.  The usual line is tested first: its
// strip found good since the last VRAM write and the copy's columns those
// of the line before it (the same SCX).  Then the strip holds the copy if
// it is the map line's, of its shape and palettes, with those columns
// painted, as strip_kept_for would find it, found without a call.
template <bool colour>
[[gnu::noinline]] const background_strip* line_fill_kept(line_fill_record& record, uint32_t registers,
                                                          uint8_t lcdc) {
    unsigned key = background_line_key(lcdc);
    background_strip& kept = background_strips[background_index[key]];
    if (kept.vram_serial != vram_write_serial ||
        background_columns.where != (unsigned{io_regs[IO_SCX]} << 8 | SCREEN_WIDTH))
        return line_fill_kept_looked<colour>(record, registers, lcdc);
    if (kept.key != key || kept.shape != strip_shape_of(key, tile_set_for(lcdc, colour)) ||
        kept.palettes != tile_palettes_serial || (background_columns.wanted & ~kept.painted))
        return nullptr;
    line_fill_recorded(record, registers, SCREEN_WIDTH);
    return &background_strip_use(kept);
}

// The tiles a tile pass paints again, from the strip kept for its map line
// when that holds them: the decoded row and the eight pixels of map column
// n at rows[n] and pixels + 8 n.
struct kept_tiles {
    const uint16_t* rows;
    const uint16_t* pixels;
};

// The strip's tiles if it holds what painting the map columns in `wanted`
// now would give, as strip_for finds a strip good without a look at the
// stamps: the same map line, tile area and mode, the same tile palettes, no
// VRAM write since it was last found good, and each of those columns
// painted.  That is so on a line just filled from it; rows null otherwise.
template <unsigned width>
inline kept_tiles strip_tiles_good(const strip<width>& kept, const map_line& map, uint32_t wanted) {
    if (kept.vram_serial != vram_write_serial || kept.palettes != tile_palettes_serial ||
        kept.shape != strip_shape(map) || (wanted & ~kept.painted))
        return {};
    return {kept.rows, kept.pixels};
}

// The tiles of the pass's columns, wanted, from the background's strip of
// the map line or from the window's of its line counter.
template <bool window>
kept_tiles kept_tiles_of(const map_line& map, uint32_t wanted) {
    if constexpr (window) {
        unsigned counted = window_line_counter;
        return strip_tiles_good(window_strips[counted < SCREEN_HEIGHT ? counted : counted - SCREEN_HEIGHT], map,
                                wanted);
    } else {
        unsigned key = map_line_key(map);
        const background_strip& kept = background_strips[background_index[key]];
        if (kept.key != key) return {};
        return strip_tiles_good(kept, map, wanted);
    }
}

// tiles_repaint from a strip's kept tiles: their decoded rows say which
// pixels are colour 0, their pixels what the others show, so no tile is
// looked up and decoded again.  Inlined into the pass, whose loop it is.
template <bool uniform>
[[gnu::always_inline]] inline void tiles_repaint_kept(const map_line& map, tile_pass pass, kept_tiles kept,
                                                      tile_walk at, int limit, int edge) {
    line_copy_forget();
    uint16_t* line = line_pixels();
    for (; at.col < limit; at.next()) {
        if (!uniform && !in_pass(map.attributes[at.column], pass)) continue;
        uint16_t row = kept.rows[at.column];
        if (row == 0) continue;
        const uint16_t* tile = kept.pixels + at.column * 8;
        if (at.col < 0 || at.col + 8 > edge) {
            paint_pixels_clipped(line, at.col, row, tile, true, edge);
            continue;
        }
        size_t low = row & 0xFFu, high = row >> 8;
        uint64_t pixels[2], shown[2];
        std::memcpy(pixels, line + at.col, sizeof pixels);
        std::memcpy(shown, tile, sizeof shown);
        pixels[0] ^= (pixels[0] ^ shown[0]) & quad_masks[low];
        pixels[1] ^= (pixels[1] ^ shown[1]) & quad_masks[high];
        std::memcpy(line + at.col, pixels, sizeof pixels);
    }
}

// Every strip started afresh when next used.
void strips_forget() { ++tile_palettes_serial; }

// Whether a uniform row has no tile in the pass.
inline bool uniform_outside(const map_line& map, tile_pass pass) {
    return map.uniform && !in_pass(map.attributes[0], pass);
}

// The tiles of a pass from column `first.col` to edge - 1, painted again
// where sprites may have covered them: everywhere else the line still holds
// its clear, which is every tile already.  They are painted from the strip
// of their map line where it holds them, as it does after the line's fill.
template <bool window>
void draw_tiles(const map_line& map, tile_pass pass, tile_walk first, int edge) {
    const line_state& state = current_line;
    if (state.painted_left >= state.painted_right || uniform_outside(map, pass)) return;
    int limit = std::min(edge, state.painted_right);
    if (first.col + 8 <= state.painted_left) {
        unsigned skipped = static_cast<unsigned>(state.painted_left - first.col) / 8;
        first.col += static_cast<int>(skipped * 8);
        first.column = (first.column + skipped) & 31;
    }
    if (first.col >= limit) return;
    line_clear();
    auto tiles = static_cast<unsigned>(limit - first.col + 7) / 8;  // at most 21
    kept_tiles kept = kept_tiles_of<window>(map, std::rotl((1u << tiles) - 1, static_cast<int>(first.column)));
    if (kept.rows) {
        if (map.uniform) tiles_repaint_kept<true>(map, pass, kept, first, limit, edge);
        else tiles_repaint_kept<false>(map, pass, kept, first, limit, edge);
    } else if (map.uniform) {
        tiles_repaint<true>(map, pass, map.attributes[0], first, limit, edge);
    } else {
        tiles_repaint<false>(map, pass, map.attributes[0], first, limit, edge);
    }
}

}  // namespace

void draw_background(const map_line& map, tile_pass pass, int limit) {
    unsigned scx = io_regs[IO_SCX];
    draw_tiles<false>(map, pass, {-static_cast<int>(scx & 7), scx >> 3}, std::min(limit, SCREEN_WIDTH));
}

void draw_window(const map_line& map, tile_pass pass, int start) {
    draw_tiles<true>(map, pass, {start, 0}, SCREEN_WIDTH);
}

bool line_tiles_kept(line_tiles& tiles, int left, int right) {
    const line_state& state = current_line;
    if (!state.layer_background) return false;
    int start = state.layer_window_start;
    tiles.scx = io_regs[IO_SCX];
    tiles.window_start = start;
    if (left < start) {
        const map_line& map = *state.layer_background;
        unsigned from = tiles.scx + static_cast<unsigned>(left);
        auto shown = (from % 8 + static_cast<unsigned>(std::min(right, start) - left) + 7) / 8;  // at most 21
        kept_tiles kept = kept_tiles_of<false>(map, std::rotl((1u << shown) - 1, static_cast<int>(from / 8 % 32)));
        if (!kept.rows) return false;
        tiles.background_rows = kept.rows;
        tiles.background_attributes = map.attributes;
    }
    if (right > start) {
        const map_line& map = *state.layer_window;
        auto first = static_cast<unsigned>(std::max(left, start) - start) / 8;
        auto end = static_cast<unsigned>(right - start + 7) / 8;  // at most 21
        kept_tiles kept = kept_tiles_of<true>(map, ((1u << end) - 1) & ~((1u << first) - 1));
        if (!kept.rows) return false;
        tiles.window_rows = kept.rows;
        tiles.window_attributes = map.attributes;
    }
    return true;
}

namespace {

// The line's record stands when every input is as it was, the registers
// tested first: on a screen scrolled every frame that one compare is all a
// line spends before its fill, which is kept out of line so that the test
// costs no more than itself.  The tiles are from tile set `tile_set`.
inline bool line_fill_stands(line_fill_record& record, uint32_t registers, unsigned tile_set, int window_start) {
    return record.registers == registers && record.window == fill_window(window_start) &&
           record.palettes == tile_palettes_serial && line_fill_holds(record, tile_set, window_start);
}

// A line whose record does not stand, from its map rows.
inline void line_fill_now(line_fill_record& record, uint32_t registers, const map_line& background, const map_line& window,
                   int window_start) {
    if (window_start >= SCREEN_WIDTH) line_fill_background(record, registers, background);
    else line_fill_layers(record, registers, background, window, window_start);
}

// A map line for a fill alone.  The fill paints a strip's tiles one by one
// from each tile's own attributes whatever the row, so a colour row's
// attributes are not summarised (uniform and any_high left clear, which
// only the tile passes would read): that saves the look at the summary on
// every line.
inline map_line fill_map_line(unsigned map_row, unsigned pixel_row, uint8_t lcdc, bool colour) {
    if (!colour) return map_line_at(map_row, pixel_row, lcdc, false);
    return {vram + map_row,  vram + VRAM_BANK_SIZE + map_row, tile_addressing_of(lcdc),
            pixel_row,       cgb_tile_opaque, false, false, static_cast<uint8_t>(vram_map_row_of(map_row)),
            tile_set_for(lcdc, true)};
}

}  // namespace

template <bool colour>
void line_fill_tiles(uint8_t lcdc, int window_start) {
    uint32_t registers = fill_registers();
    line_fill_record& record = fill_records[ly_counter];
    if (line_fill_stands(record, registers, tile_set_for(lcdc, colour), window_start)) return;
    if (window_start >= SCREEN_WIDTH)
        if (const background_strip* kept = line_fill_kept<colour>(record, registers, lcdc)) {
            strip_line_copy(*kept);
            return;
        }
    map_line background = fill_map_line(background_map_row(lcdc), background_pixel_row(), lcdc, colour);
    bool window_shown = window_start < SCREEN_WIDTH;
    map_line window;
    if (window_shown) window = fill_map_line(window_map_row(lcdc), window_pixel_row(), lcdc, colour);
    line_fill_now(record, registers, background, window_shown ? window : background, window_start);
}
template void line_fill_tiles<false>(uint8_t lcdc, int window_start);
template void line_fill_tiles<true>(uint8_t lcdc, int window_start);

void line_fill() {
    const line_state& state = current_line;
    current_line.cleared = true;
    if (!state.layer_background) {
        line_fill_colour(state.clear_colour);
        return;
    }
    const map_line& background = *state.layer_background;
    int window_start = state.layer_window_start;
    uint32_t registers = fill_registers();
    line_fill_record& record = fill_records[ly_counter];
    if (!line_fill_stands(record, registers, background.tile_set, window_start))
        line_fill_now(record, registers, background, *state.layer_window, window_start);
}

void render_tiles_clear() {
    current_line = {0, SCREEN_WIDTH, 0, true};
    render_sprites_found = {};
    sprites_clear();
    dmg_bg_opaque = {};
    std::fill(dmg_obj_opaque, dmg_obj_opaque + 2, opaque_palette{});
    std::fill(cgb_tile_opaque, cgb_tile_opaque + 8, opaque_palette{});
    std::fill(cgb_obj_opaque, cgb_obj_opaque + 8, opaque_palette{});
    std::memset(dmg_opaque_source, 0, sizeof dmg_opaque_source);
    dmg_opaque_decodes = 0;
    std::fill(cgb_bg_source, cgb_bg_source + 32, 0);
    std::fill(cgb_obj_source, cgb_obj_source + 32, 0);
    strips_forget();
    attribute_summaries_forget();
    background_columns = {};
    std::memset(background_index, 0, sizeof background_index);
    for (background_strip& kept : background_strips) kept.used = kept.key = 0;
    background_uses = SCREEN_HEIGHT;
    background_clock = 0;
    line_copies_forget_all();
}

void render_forget_kept() {
    strips_forget();
    attribute_summaries_forget();
    line_copies_forget_all();
    sprites_forget_tables();
}

void line_copies_forget_all() {
    std::fill(line_copies, line_copies + SCREEN_HEIGHT, line_copy{});
    std::fill(window_copies, window_copies + SCREEN_HEIGHT, line_copy{});
}
