// The sprite pass, shared by both renderers.  The sprites of the line (the
// first ten OAM entries crossing it) are found once per line, from records
// kept for as long as OAM stands (see scan_table); each pass then decodes
// and paints those whose priority bit matches it, the lowest priority first and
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

// An entry's top line and left column on screen: an entry with Y of 1-15
// or X of 1-7 starts above or left of the screen and shows the part of it
// that is on it; Y = 0 and X = 0 put it wholly off.
inline int sprite_top(const uint8_t* entry) { return entry[0] - 16; }
inline int sprite_left(const uint8_t* entry) { return entry[1] - 8; }
constexpr unsigned SPRITE_X_PAST_RIGHT = SCREEN_WIDTH + 8;

// Both bits of every pixel of a decoded row whose colour is not 0.
inline uint16_t opaque_bits(uint16_t row) {
    unsigned any = (row | row >> 1) & 0x5555u;
    return static_cast<uint16_t>(any | any << 1);
}

// The object palettes by number: colour mode's eight, then OBP0 and OBP1.
const opaque_palette* const object_palettes[10] = {
    &cgb_obj_opaque[0], &cgb_obj_opaque[1], &cgb_obj_opaque[2], &cgb_obj_opaque[3], &cgb_obj_opaque[4],
    &cgb_obj_opaque[5], &cgb_obj_opaque[6], &cgb_obj_opaque[7], &dmg_obj_opaque[0], &dmg_obj_opaque[1],
};

// How one of the line's sprites is painted, but for its row's pixels,
// which come from VRAM as the line is drawn.
struct sprite_setup {
    int16_t left;
    uint16_t row_at;  // the VRAM offset of its row on the line, bank included
    uint8_t palette;  // in object_palettes
    bool x_flip;
    bool behind;      // attribute bit 7: behind the background
    uint8_t unused;   // eight bytes in all, which is quicker to index
};

// What a visible line's sprites need, made from a table: the line's scan,
// its sprites on screen in painting order, which of them are behind the
// background (a bit per position) and how each is painted, and the fetch
// times worked out for it: one for each value of SCX's fine part (a game
// scrolling smoothly goes through them), for one window start.
struct line_record {
    uint32_t build;
    int16_t fetch_window;
    uint8_t fetch_known;  // bit n: fetch_cycles[n] is worked out
    uint8_t fetch_cycles[8];
    uint16_t behind_bits;
    uint64_t scanned;
    line_sprites found{};
    sprite_setup setups[SPRITES_PER_LINE];
};

// Which entries the OAM scan of each visible line takes, as a bit per entry
// (the first ten in OAM order whose rows cross the line), which start on
// screen, and the visible lines' records, for one sprite height.  A table
// holds for as long as OAM's
// change count stands; there is one per height, since a game may switch
// the height between lines of every frame.  Each build has a number of its
// own, which the line records made from it carry, and keeps the OAM it was
// made from and the entries that differ from the build before: most games
// move a few of their sprites once a frame, and the records of the lines
// whose sprites stayed as they were carry over.  Lines past the visible
// ones are never drawn, and scan no entries.  Each table has records of its
// own, since a game may switch the height within a line, between its
// fetch time and its drawing.
struct scan_table {
    uint32_t oam_seen;  // OAM's change count it was built at; 0 until built
    bool colour;  // the mode it was built in, which orders the line records
    uint8_t height;
    uint32_t build;
    uint32_t build_before;
    uint64_t changed;  // entries that differ from build_before's OAM
    uint64_t on_screen;
    uint64_t entries_on_line[256];
    uint8_t oam_copy[160];
    line_record lines[SCREEN_HEIGHT];
};
scan_table scan_tables[2];  // 8 rows, 16 rows
uint32_t scan_builds;

// The record of the line being drawn.
const line_record* drawing;

// Rows y..y+H-1 from the first that is on screen, the entries taken in OAM
// order so that a line already holding ten takes no more.  An entry with no
// column on screen (X = 0 or X >= 168) is never drawn, but counts among the
// line's ten; one at column 159 shows its leftmost column there.
void scan_lines(scan_table& table) {
    int height = table.height;
    table.on_screen = 0;
    std::fill(table.entries_on_line, table.entries_on_line + SCREEN_HEIGHT, 0);
    uint8_t taken[SCREEN_HEIGHT] = {};
    for (unsigned index = 0; index < 40; ++index) {
        const uint8_t* entry = oam + 4 * index;
        if (entry[1] != 0 && entry[1] < SPRITE_X_PAST_RIGHT) table.on_screen |= uint64_t{1} << index;
        int top = sprite_top(entry);
        for (int line = std::max(top, 0); line < top + height && line < SCREEN_HEIGHT; ++line)
            if (taken[line] < SPRITES_PER_LINE) {
                ++taken[line];
                table.entries_on_line[line] |= uint64_t{1} << index;
            }
    }
}

// The entries whose four bytes differ from the table's copy of OAM, as a
// bit per entry.
uint64_t entries_changed(const scan_table& table) {
    uint64_t changed = 0;
    for (unsigned index = 0; index < 40; ++index) {
        uint32_t seen, now;
        std::memcpy(&seen, table.oam_copy + 4 * index, sizeof seen);
        std::memcpy(&now, oam + 4 * index, sizeof now);
        if (seen != now) changed |= uint64_t{1} << index;
    }
    return changed;
}

// The table brought up to OAM and the mode as they stand.
[[gnu::noinline]] void scan_table_update(scan_table& table, bool tall) {
    bool colour = cart_colour_mode();
    bool built = table.oam_seen != 0;
    table.changed = built && table.colour == colour ? entries_changed(table) : ~uint64_t{0};
    table.build_before = table.build;
    table.colour = colour;
    table.height = tall ? 16 : 8;
    table.oam_seen = oam_changes;
    table.build = ++scan_builds;
    std::memcpy(table.oam_copy, oam, sizeof table.oam_copy);
    scan_lines(table);
}

// The table of the sprite height as it stands, and whether it is brought
// up to OAM.  These are looked at twice on every line, so they ask only
// for OAM's change count: the mode changes only as a cartridge starts,
// which clears the tables (and bumps the count).
inline scan_table& scan_table_of_height() { return scan_tables[(io_regs[IO_LCDC] & LCDC_TALL_SPRITES) != 0]; }
inline bool scan_table_standing(const scan_table& table) { return table.oam_seen == oam_changes; }

scan_table& scan_table_now() {
    scan_table& table = scan_table_of_height();
    if (!scan_table_standing(table)) scan_table_update(table, io_regs[IO_LCDC] & LCDC_TALL_SPRITES);
    return table;
}

// Each scanned entry with a column left of 168 (X = 0 included) holds the
// drawing up for 6 cycles, and the first whose leftmost pixel falls in a
// given background or window tile for that tile's pixels right of it,
// less 2: 5 for a pixel at the tile's left edge, as X = 0 always counts.
// At most ten entries of 11 cycles each: the count fits a byte.
struct fetch_time {
    int window_start;
    unsigned scx_fine;
    unsigned cycles;
    uint64_t tiles_seen;
};

// Counts the next scanned entry in OAM order, one with a column left of 168.
inline void fetch_time_count(fetch_time& time, const uint8_t* entry) {
    int left = sprite_left(entry);
    // Tiles counted from 8 columns left of the screen; window tiles after the
    // background's.
    int column = entry[1] == 0 ? 0 : left >= time.window_start ? left - time.window_start + 256 : left + 8 + static_cast<int>(time.scx_fine);
    uint64_t tile = uint64_t{1} << (column >> 3);
    time.cycles += 6;
    if (!(time.tiles_seen & tile)) time.cycles += static_cast<unsigned>(std::max(5 - (column & 7), 0));
    time.tiles_seen |= tile;
}

// The fetch time of the line's record for a window start and SCX, kept.
void fetch_time_keep(line_record& record, int window_start, unsigned scx_fine, unsigned cycles) {
    if (record.fetch_window != window_start) {
        record.fetch_window = static_cast<int16_t>(window_start);
        record.fetch_known = 0;
    }
    record.fetch_cycles[scx_fine] = static_cast<uint8_t>(cycles);
    record.fetch_known = static_cast<uint8_t>(record.fetch_known | 1u << scx_fine);
}

// The painting order, from the line's sprites in OAM order: the lowest
// priority first, so that each paints over those of lower priority.  In
// colour mode the lower OAM index has priority; in monochrome mode the
// smaller X, and at equal X the lower OAM index: a stable sort by X from the
// largest, of the sprites from the highest index.
void painting_order(line_record& record, const uint8_t (&entries)[SPRITES_PER_LINE],
                    const sprite_setup (&setups)[SPRITES_PER_LINE], unsigned count, bool colour) {
    line_sprites& found = record.found;
    for (unsigned i = 0; i < count; ++i) {
        found.entries[i] = entries[count - 1 - i];
        record.setups[i] = setups[count - 1 - i];
    }
    if (!colour)
        for (unsigned i = 1; i < count; ++i) {
            uint8_t index = found.entries[i];
            sprite_setup setup = record.setups[i];
            unsigned j = i;
            for (; j > 0 && record.setups[j - 1].left < setup.left; --j) {
                found.entries[j] = found.entries[j - 1];
                record.setups[j] = record.setups[j - 1];
            }
            found.entries[j] = index;
            record.setups[j] = setup;
        }
    unsigned behind_bits = 0, behind = 0;
    for (unsigned i = 0; i < count; ++i) {
        behind_bits |= unsigned{record.setups[i].behind} << i;
        behind += record.setups[i].behind;
    }
    found.count = static_cast<uint8_t>(count);
    found.behind = static_cast<uint8_t>(behind);
    record.behind_bits = static_cast<uint16_t>(behind_bits);
}

// Makes the record of line LY from the table, going through the line's
// entries once in OAM order for both its sprites and its fetch time for
// the window start and SCX given, which is kept and returned.
[[gnu::noinline]] unsigned line_record_make(line_record& record, const scan_table& table, int window_start,
                                            unsigned scx_fine) {
    uint64_t scanned = table.entries_on_line[ly_counter];
    bool colour = table.colour;
    unsigned height = table.height;
    record.build = table.build;
    record.fetch_known = 0;
    record.scanned = scanned;
    fetch_time time = {window_start, scx_fine, 0, 0};
    uint8_t entries[SPRITES_PER_LINE];
    sprite_setup setups[SPRITES_PER_LINE];
    unsigned count = 0;
    for (uint64_t left_to_do = scanned; left_to_do; left_to_do &= left_to_do - 1) {
        auto index = static_cast<unsigned>(std::countr_zero(left_to_do));
        const uint8_t* entry = oam + 4 * index;
        if (entry[1] >= SPRITE_X_PAST_RIGHT) continue;
        fetch_time_count(time, entry);
        if (entry[1] == 0) continue;
        uint8_t attributes = entry[3];
        auto row = static_cast<unsigned>(ly_counter - sprite_top(entry));
        if (attributes & ATTR_Y_FLIP) row ^= height - 1;
        unsigned tile = height == 16 ? entry[2] & 0xFEu : entry[2];
        unsigned bank = colour && (attributes & ATTR_BANK) ? VRAM_BANK_SIZE : 0;
        entries[count] = static_cast<uint8_t>(index);
        setups[count] = {
            static_cast<int16_t>(sprite_left(entry)),
            static_cast<uint16_t>(bank + tile * 16 + row * 2),
            static_cast<uint8_t>(colour ? attributes & 7 : 8 + ((attributes & ATTR_OBP1) >> 4)),
            (attributes & ATTR_X_FLIP) != 0,
            (attributes & ATTR_PRIORITY) != 0,
            0,
        };
        ++count;
    }
    painting_order(record, entries, setups, count, colour);
    fetch_time_keep(record, window_start, scx_fine, time.cycles);
    return time.cycles;
}

// Whether the record of line LY holds for the table.  One made from the
// build before still holds when the line scans the same entries and none
// of them changed (a record depends on nothing else).
inline bool line_record_holds(line_record& record, const scan_table& table) {
    if (record.build == table.build) return true;
    uint64_t scanned = table.entries_on_line[ly_counter];
    if (record.build != table.build_before || record.scanned != scanned || (scanned & table.changed)) return false;
    record.build = table.build;
    return true;
}

// A line that scans some entry and whose fetch time is not kept as asked
// for, or whose table must first be brought up to OAM.  A line whose
// sprites moved has its record made here, as its drawing begins.
[[gnu::noinline]] unsigned line_fetch_cycles_renewed(int window_start) {
    scan_table& table = scan_table_now();
    uint64_t scanned = table.entries_on_line[ly_counter];
    if (!scanned) return 0;
    unsigned scx_fine = io_regs[IO_SCX] & 7u;
    line_record& record = table.lines[ly_counter];
    if (!line_record_holds(record, table)) return line_record_make(record, table, window_start, scx_fine);
    if (record.fetch_window == window_start && (record.fetch_known >> scx_fine & 1)) return record.fetch_cycles[scx_fine];
    fetch_time time = {window_start, scx_fine, 0, 0};
    for (uint64_t left_to_do = scanned; left_to_do; left_to_do &= left_to_do - 1) {
        const uint8_t* entry = oam + 4 * std::countr_zero(left_to_do);
        if (entry[1] < SPRITE_X_PAST_RIGHT) fetch_time_count(time, entry);
    }
    fetch_time_keep(record, window_start, scx_fine, time.cycles);
    return time.cycles;
}

// The line's sprites from its record.
inline void line_sprites_take(const line_record& record) {
    render_sprites_found = record.found;
    drawing = &record;
}

// The row of the setup's sprite, from VRAM as it is while the line is drawn.
inline uint16_t setup_row(const sprite_setup& setup) { return decode_row(vram + setup.row_at, setup.x_flip); }

// The same for a line whose record or table must first be brought up to
// OAM.
[[gnu::noinline]] void line_sprites_take_renewed() {
    scan_table& table = scan_table_now();
    if (!(table.entries_on_line[ly_counter] & table.on_screen)) {
        render_sprites_found.count = render_sprites_found.behind = 0;
        return;
    }
    line_record& record = table.lines[ly_counter];
    if (!line_record_holds(record, table))
        line_record_make(record, table, window_start_column(io_regs[IO_LCDC]), io_regs[IO_SCX] & 7u);
    line_sprites_take(record);
}

// The pixels of the entry painted in position `at` of the line's list that
// sprites behind the background with priority over it (later in the list)
// hide: their opaque pixels, moved to this entry's columns.
uint16_t hidden_by_behind(const line_record& record, unsigned at) {
    int left = record.setups[at].left;
    uint32_t hidden = 0;
    for (unsigned behind = record.behind_bits >> (at + 1) << (at + 1); behind; behind &= behind - 1) {
        auto j = static_cast<unsigned>(std::countr_zero(behind));
        int shift = 2 * (record.setups[j].left - left);
        if (shift <= -16 || shift >= 16) continue;
        uint32_t bits = opaque_bits(setup_row(record.setups[j]));
        hidden |= shift >= 0 ? bits << shift : bits >> -shift;
    }
    return static_cast<uint16_t>(hidden);
}

}  // namespace

// The window starts at window_start (SCREEN_WIDTH: not on this line).  Lines
// that scan no entry, and lines whose record holds with the time asked for,
// are answered here; the records exist only for the visible lines, which
// alone scan entries.
unsigned sprites_fetch_cycles(int window_start) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return 0;
    const scan_table& table = scan_table_of_height();
    if (scan_table_standing(table)) {
        if (!table.entries_on_line[ly_counter]) return 0;
        const line_record& record = table.lines[ly_counter];
        unsigned scx_fine = io_regs[IO_SCX] & 7u;
        if (record.build == table.build && record.fetch_window == window_start && (record.fetch_known >> scx_fine & 1))
            return record.fetch_cycles[scx_fine];
    }
    return line_fetch_cycles_renewed(window_start);
}

void sprites_find() {
    const scan_table& table = scan_table_of_height();
    if (scan_table_standing(table)) {
        if (!(table.entries_on_line[ly_counter] & table.on_screen)) {
            render_sprites_found.count = render_sprites_found.behind = 0;
            return;
        }
        const line_record& record = table.lines[ly_counter];
        if (record.build == table.build) {
            line_sprites_take(record);
            return;
        }
    }
    line_sprites_take_renewed();
}

uint64_t sprites_scanned(bool tall) {
    scan_table& table = scan_tables[tall];
    if (!scan_table_standing(table)) scan_table_update(table, tall);
    return table.entries_on_line[ly_counter];
}

void sprites_clear() {
    std::fill(std::begin(scan_tables), std::end(scan_tables), scan_table{});
    drawing = nullptr;
    scan_builds = 0;
}

// A table that has seen no OAM is built again from the whole of it, and
// none of its line records carries over.
void sprites_forget_tables() {
    for (scan_table& table : scan_tables) table.oam_seen = 0;
}

// An entry is drawn when its bit 7 equals priority (0x81 matches none); in
// colour mode force draws every entry.  The columns painted are marked once
// for the pass: from the leftmost entry drawn to the right end of the
// rightmost.
void sprites_draw(uint8_t priority, uint8_t force) {
    line_clear();
    const line_sprites& found = render_sprites_found;
    if (!found.count) return;
    line_copy_forget();
    unsigned every = (1u << found.count) - 1;
    bool every_entry = force && cart_colour_mode();
    const line_record& record = *drawing;
    unsigned drawn = every_entry               ? every
                     : priority == ATTR_PRIORITY ? record.behind_bits
                     : priority == 0             ? every & ~record.behind_bits
                                                 : 0;
    bool front_under_behind = !every_entry && priority == 0 && found.behind != 0;
    uint16_t* line = line_pixels();
    int drawn_left = SCREEN_WIDTH, drawn_right = 0;
    for (; drawn; drawn &= drawn - 1) {
        auto i = static_cast<unsigned>(std::countr_zero(drawn));
        const sprite_setup& setup = record.setups[i];
        uint16_t pixels = setup_row(setup);
        if (front_under_behind) pixels &= static_cast<uint16_t>(~hidden_by_behind(record, i));
        drawn_left = std::min<int>(drawn_left, setup.left);
        drawn_right = std::max<int>(drawn_right, setup.left + 8);
        // A row with no pixel to show (a blank row, or one hidden whole)
        // paints nothing.
        if (pixels) paint_masked(line, setup.left, pixels, *object_palettes[setup.palette]);
    }
    line_mark_painted(std::max(drawn_left, 0), std::min(drawn_right, SCREEN_WIDTH));
}

void render_sprites(uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return;
    sprites_find();
    if (cart_colour_mode()) cgb_opaque_refresh();
    else dmg_opaque_refresh();
    sprites_draw(priority, force);
}
