// The sprite pass, shared by both renderers.  The sprites of the line (the
// first ten OAM entries crossing it) are found once per line; each pass then
// paints those whose priority bit matches it, the lowest priority first and
// each over the ones before, so where sprites overlap the one with priority
// shows: in monochrome mode the smaller X (then the lower OAM index), in
// colour mode the lower OAM index.  Colour 0 is transparent.  Sprites always
// take their tiles from the unsigned area at 0x8000; in colour mode
// attribute bit 3 picks the VRAM bank and bits 2-0 the palette, in
// monochrome mode bit 4 picks OBP1.
//
// On the console the sprite with priority is chosen first and only then
// compared with the background; so where a sprite behind the background
// has priority over one in front, its pixels hide the front one's, whether
// they show or the background covers them.  The front pass leaves those
// pixels out.
#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

namespace {

inline unsigned sprite_height() { return (io_regs[IO_LCDC] & LCDC_TALL_SPRITES) ? 16 : 8; }

// An entry's top line and left column on screen: an entry with Y of 1-15
// or X of 1-7 starts above or left of the screen and shows the part of it
// that is on it; Y = 0 and X = 0 put it wholly off.
inline int sprite_top(const uint8_t* entry) { return entry[0] - 16; }
inline int sprite_left(const uint8_t* entry) { return entry[1] - 8; }
constexpr unsigned SPRITE_X_PAST_RIGHT = SCREEN_WIDTH + 8;

// The entry's decoded row on line LY.
uint16_t entry_row(const uint8_t* entry, unsigned height, bool colour) {
    uint8_t attributes = entry[3];
    auto row = static_cast<unsigned>(ly_counter - sprite_top(entry));
    if (attributes & ATTR_Y_FLIP) row ^= height - 1;
    unsigned tile = height == 16 ? entry[2] & 0xFEu : entry[2];
    unsigned bank = colour && (attributes & ATTR_BANK) ? VRAM_BANK_SIZE : 0;
    return decode_row(vram + bank + tile * 16 + row * 2, attributes & ATTR_X_FLIP);
}

// Both bits of every pixel of a decoded row whose colour is not 0.
inline uint16_t opaque_bits(uint16_t row) {
    unsigned any = (row | row >> 1) & 0x5555u;
    return static_cast<uint16_t>(any | any << 1);
}

// The pixels of the entry painted in position `at` of the line's list that
// sprites behind the background with priority over it (later in the list)
// hide: their opaque pixels, moved to this entry's columns.
uint16_t hidden_by_behind(const line_sprites& found, unsigned at, unsigned height, bool colour) {
    int left = oam[4 * found.entries[at] + 1];
    uint32_t hidden = 0;
    for (unsigned j = at + 1; j < found.count; ++j) {
        const uint8_t* other = oam + 4 * found.entries[j];
        int shift = 2 * (other[1] - left);
        if (!(other[3] & ATTR_PRIORITY) || shift <= -16 || shift >= 16) continue;
        uint32_t bits = opaque_bits(entry_row(other, height, colour));
        hidden |= shift >= 0 ? bits << shift : bits >> -shift;
    }
    return static_cast<uint16_t>(hidden);
}

void draw_entry(uint16_t* line, const uint8_t* entry, uint16_t pixels, bool colour) {
    uint8_t attributes = entry[3];
    const opaque_palette& palette = colour ? cgb_obj_opaque[attributes & 7] : dmg_obj_opaque[(attributes & ATTR_OBP1) >> 4];
    int left = sprite_left(entry);
    paint_masked(line, left, pixels, palette);
    line_mark_painted(std::max(left, 0), std::min(left + 8, SCREEN_WIDTH));
}

// Which entries the OAM scan of each line takes, as a bit per entry (the
// first ten in OAM order whose rows cross the line), and which start on
// screen, worked out from a copy of OAM and the sprite height and used for
// as long as both are unchanged (most games move their sprites once a
// frame, not once a line).
struct line_table {
    bool valid;
    unsigned height;
    uint8_t oam_seen[160];
    uint64_t on_screen;
    uint64_t entries_on_line[256];
};
line_table sprite_lines;

// Rows y..y+H-1 from the first that is on screen, the entries taken in OAM
// order so that a line already holding ten takes no more.  An entry with no
// column on screen (X = 0 or X >= 168) is never drawn, but counts among the
// line's ten; one at column 159 shows its leftmost column there.
void sprite_lines_build(unsigned height) {
    line_table& table = sprite_lines;
    table.valid = true;
    table.height = height;
    table.on_screen = 0;
    std::memcpy(table.oam_seen, oam, sizeof table.oam_seen);
    std::fill(std::begin(table.entries_on_line), std::end(table.entries_on_line), 0);
    uint8_t taken[256] = {};
    for (unsigned index = 0; index < 40; ++index) {
        const uint8_t* entry = oam + 4 * index;
        if (entry[1] != 0 && entry[1] < SPRITE_X_PAST_RIGHT) table.on_screen |= uint64_t{1} << index;
        int top = sprite_top(entry);
        for (int line = std::max(top, 0); line < top + static_cast<int>(height) && line < 256; ++line)
            if (taken[line] < SPRITES_PER_LINE) {
                ++taken[line];
                table.entries_on_line[line] |= uint64_t{1} << index;
            }
    }
}

// Monochrome painting order, from entries in descending OAM order: by X
// from the largest, kept stable so that at equal X the higher index still
// comes first.
void order_by_x(line_sprites& found) {
    for (unsigned i = 1; i < found.count; ++i) {
        uint8_t index = found.entries[i];
        uint8_t x = oam[4 * index + 1];
        unsigned j = i;
        for (; j > 0 && oam[4 * found.entries[j - 1] + 1] < x; --j) found.entries[j] = found.entries[j - 1];
        found.entries[j] = index;
    }
}

// Whether OAM holds what the table was built from, compared eight bytes at
// a time without a call: this is looked at twice on every line.
bool oam_as_seen(const line_table& table) {
    uint64_t differ = 0;
    for (unsigned i = 0; i < sizeof table.oam_seen; i += 8) {
        uint64_t seen, now;
        std::memcpy(&seen, table.oam_seen + i, sizeof seen);
        std::memcpy(&now, oam + i, sizeof now);
        differ |= seen ^ now;
    }
    return differ == 0;
}

// The OAM scan of line LY: the first ten entries whose rows cross it.
uint64_t scanned_entries() {
    unsigned height = sprite_height();
    const line_table& table = sprite_lines;
    if (!table.valid || table.height != height || !oam_as_seen(table))
        sprite_lines_build(height);
    return table.entries_on_line[ly_counter];
}

}  // namespace

// Each scanned entry with a column left of 168 (X = 0 included) holds the
// drawing up for 6 cycles, and the first whose leftmost pixel falls in a
// given background or window tile for that tile's pixels right of it,
// less 2: 5 for a pixel at the tile's left edge, as X = 0 always counts.
unsigned sprites_fetch_cycles(int window_start) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return 0;
    unsigned cycles = 0;
    uint64_t tiles_seen = 0;
    unsigned scx_fine = io_regs[IO_SCX] & 7u;
    for (uint64_t entries = scanned_entries(); entries; entries &= entries - 1) {
        const uint8_t* entry = oam + 4 * std::countr_zero(entries);
        if (entry[1] >= SPRITE_X_PAST_RIGHT) continue;
        int left = sprite_left(entry);
        // Tiles counted from 8 columns left of the screen; window tiles after
        // the background's.
        int column = entry[1] == 0 ? 0 : left >= window_start ? left - window_start + 256 : left + 8 + static_cast<int>(scx_fine);
        uint64_t tile = uint64_t{1} << (column >> 3);
        cycles += 6;
        if (!(tiles_seen & tile)) cycles += static_cast<unsigned>(std::max(5 - (column & 7), 0));
        tiles_seen |= tile;
    }
    return cycles;
}

void sprites_find() {
    const line_table& table = sprite_lines;
    uint64_t entries = scanned_entries();
    line_sprites& found = render_sprites_found;
    found.count = found.behind = 0;
    // From the highest OAM index down, which is the painting order of colour
    // mode, lowest priority first.
    for (uint64_t shown = entries & table.on_screen; shown;) {
        auto index = static_cast<uint8_t>(63 - std::countl_zero(shown));
        shown &= ~(uint64_t{1} << index);
        found.entries[found.count++] = index;
        found.behind = static_cast<uint8_t>(found.behind + (oam[4 * index + 3] >> 7));
    }
    if (!cart_colour_mode()) order_by_x(found);
}

void sprites_clear() { sprite_lines = {}; }

// In monochrome mode an entry is drawn when its bit 7 equals priority; in
// colour mode force draws every entry.
void sprites_draw(uint8_t priority, uint8_t force) {
    bool colour = cart_colour_mode();
    bool every_entry = colour && force;
    bool front_under_behind = !every_entry && priority == 0 && render_sprites_found.behind != 0;
    unsigned height = sprite_height();
    line_clear();
    uint16_t* line = line_pixels();
    const line_sprites& found = render_sprites_found;
    for (unsigned i = 0; i < found.count; ++i) {
        const uint8_t* entry = oam + 4 * found.entries[i];
        if (!every_entry && (entry[3] & ATTR_PRIORITY) != priority) continue;
        uint16_t pixels = entry_row(entry, height, colour);
        if (front_under_behind) pixels &= static_cast<uint16_t>(~hidden_by_behind(found, i, height, colour));
        draw_entry(line, entry, pixels, colour);
    }
}

void render_sprites(uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return;
    sprites_find();
    if (cart_colour_mode()) cgb_opaque_refresh();
    else dmg_opaque_refresh();
    sprites_draw(priority, force);
}
