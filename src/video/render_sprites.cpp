// The sprite pass, shared by both renderers.  The sprites of the line (the
// first ten OAM entries crossing it) are found once per line, from groups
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
#include <cstdlib>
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

// How one of a line's sprites is painted, but for its row's pixels, which
// come from VRAM as the line is drawn.  Its row on line ly is at VRAM
// offset row_zero + step * ly, bank included: step is 2, or -2 for a sprite
// flipped vertically, whose rows run from its bottom up.  So one setup
// serves every line the sprite crosses.
struct sprite_setup {
    int16_t left;
    int16_t row_zero;
    int8_t step;
    uint8_t palette;  // in object_palettes
    bool x_flip;
    bool behind;      // attribute bit 7: behind the background
};

inline unsigned setup_row_at(const sprite_setup& setup, unsigned line) {
    return static_cast<unsigned>(setup.row_zero + setup.step * static_cast<int>(line));
}

// The sprites a pass draws: those in front of the background, those behind
// it, or (colour mode with LCDC bit 0 clear) all of them.
enum sprite_pass : uint8_t { PASS_FRONT, PASS_BEHIND, PASS_ALL, PASS_NONE };

// The columns a pass paints: from the leftmost sprite it draws to the right
// end of the rightmost, within the screen (160, 0 when it draws none).
struct painted_span {
    uint8_t left;
    uint8_t right;
};

// What the lines that scan the same entries share, made from a table's
// build: their sprites on screen in painting order, which positions each
// pass draws (a bit per position), the front ones that a sprite behind the
// background with priority over them may hide, the columns each pass
// paints, how each sprite is painted, and the fetch times worked out for
// them: one for each value of SCX's fine part (a game scrolling smoothly
// goes through them), for one window start.  The ten entries a line scans
// mostly stand over many lines (a sprite is 8 or 16 rows high), so a
// frame with moving sprites makes one group for each run of lines.
struct sprite_group {
    uint64_t scanned;
    uint32_t build;
    int16_t fetch_window;
    uint8_t fetch_known;  // bit n: fetch_cycles[n] is worked out
    uint8_t fetch_cycles[8];
    uint16_t drawn[3];    // by sprite_pass
    uint16_t under_behind;
    painted_span spans[3];
    line_sprites found{};
    sprite_setup setups[SPRITES_PER_LINE];
};

// Which entries the OAM scan of each visible line takes, as a bit per entry
// (the first ten in OAM order whose rows cross the line), which start on
// screen, and the groups of the visible lines, for one sprite height.  A
// table holds for as long as OAM's change count stands; there is one per
// height, since a game may switch the height between lines of every frame.
// A change of OAM that leaves every entry as the table's copy of it holds
// is no change to the table.  Otherwise the table is built again, under a
// number of its own which the groups made from it carry, and keeps the OAM
// it was made from and the entries that differ from the build before: most
// games move a few of their sprites once a frame, and the groups whose
// entries stayed as they were carry over.  Only the lines an entry whose Y
// changed left or came to scan again (see scan_lines_moved), and whether an
// entry starts on screen is worked out again only when its X changed.  Each
// line keeps how many entries cross it, ten or more.  Lines past the visible ones are never
// drawn, and scan no entries.  Each table has groups of its own, since a
// game may switch the height within a line, between its fetch time and its
// drawing.
//
// Each visible line remembers its group (line_groups).  A line whose group
// does not hold makes one in the slot of its own number, which the lines
// below it that scan the same entries take: so a slot is only ever taken
// by the lines from its number down.
struct scan_table {
    uint32_t oam_seen;  // OAM's change count it was built at; 0 until built
    bool colour;  // the mode it was built in, which orders the groups
    uint8_t height;
    uint32_t build;
    uint32_t build_before;
    uint64_t changed;  // entries that differ from build_before's OAM
    uint64_t on_screen;
    uint64_t entries_on_line[256];
    uint8_t crossing[SCREEN_HEIGHT];
    uint8_t oam_copy[160];
    uint8_t line_groups[SCREEN_HEIGHT];
    sprite_group groups[SCREEN_HEIGHT];
};
scan_table scan_tables[2];  // 8 rows, 16 rows
uint32_t scan_builds;

}  // namespace

// No table in view until one is brought up to OAM; the view always points
// at a table (see view_forget).
sprite_lines_view sprite_lines = {0, 0, scan_tables[0].entries_on_line, 0};

namespace {

// The group of the line being drawn.
const sprite_group* drawing;

// The visible lines an entry whose top line is `top` crosses: first to
// end - 1.
struct line_run {
    unsigned first, end;
};
inline line_run lines_crossed(int top, unsigned height) {
    auto on_screen = [](int line) { return static_cast<unsigned>(std::clamp(line, 0, SCREEN_HEIGHT)); };
    return {on_screen(top), on_screen(top + static_cast<int>(height))};
}

// Rows y..y+H-1 from the first that is on screen, the entries taken in OAM
// order so that a line already holding ten takes no more.
void scan_lines(scan_table& table) {
    std::fill(table.entries_on_line, table.entries_on_line + SCREEN_HEIGHT, 0);
    std::fill(std::begin(table.crossing), std::end(table.crossing), 0);
    for (unsigned index = 0; index < 40; ++index) {
        line_run run = lines_crossed(sprite_top(oam + 4 * index), table.height);
        uint64_t bit = uint64_t{1} << index;
        for (unsigned line = run.first; line < run.end; ++line)
            if (table.crossing[line]++ < SPRITES_PER_LINE) table.entries_on_line[line] |= bit;
    }
}

// A line's first ten entries in OAM order whose rows cross it.
void scan_line_again(scan_table& table, unsigned line) {
    uint64_t taken = 0;
    for (unsigned index = 0, count = 0; index < 40 && count < SPRITES_PER_LINE; ++index) {
        line_run run = lines_crossed(sprite_top(oam + 4 * index), table.height);
        if (line < run.first || line >= run.end) continue;
        taken |= uint64_t{1} << index;
        ++count;
    }
    table.entries_on_line[line] = taken;
}

// The entries whose Y changed (moved, a bit per entry) taken off the lines
// they crossed as the table's copy of OAM has them and put on those they
// cross now.  While a line is crossed by ten entries or fewer it scans all
// of them; a line crossed by more, before or after, is scanned again.  A
// game moving a few of its sprites so costs the lines they cross, not a
// scan of the whole of OAM.
void scan_lines_moved(scan_table& table, uint64_t moved) {
    uint64_t again[3] = {};
    auto mark = [&again](unsigned line) { again[line / 64] |= uint64_t{1} << (line % 64); };
    for (; moved; moved &= moved - 1) {
        auto index = static_cast<unsigned>(std::countr_zero(moved));
        uint64_t bit = uint64_t{1} << index;
        auto take_off = [&](unsigned first, unsigned end) {
            for (unsigned line = first; line < end; ++line) {
                if (table.crossing[line]-- > SPRITES_PER_LINE) mark(line);
                table.entries_on_line[line] &= ~bit;
            }
        };
        auto put_on = [&](unsigned first, unsigned end) {
            for (unsigned line = first; line < end; ++line) {
                if (++table.crossing[line] > SPRITES_PER_LINE) mark(line);
                else table.entries_on_line[line] |= bit;
            }
        };
        // The lines it crossed and crosses still are left as they are.
        line_run was = lines_crossed(sprite_top(table.oam_copy + 4 * index), table.height);
        line_run now = lines_crossed(sprite_top(oam + 4 * index), table.height);
        take_off(was.first, std::min(was.end, now.first));
        take_off(std::max(was.first, now.end), was.end);
        put_on(now.first, std::min(now.end, was.first));
        put_on(std::max(now.first, was.end), now.end);
    }
    for (unsigned word = 0; word < 3; ++word)
        for (uint64_t lines = again[word]; lines; lines &= lines - 1)
            scan_line_again(table, 64 * word + static_cast<unsigned>(std::countr_zero(lines)));
}

// An entry with no column on screen (X = 0 or X >= 168) is never drawn,
// but counts among the line's ten; one at column 159 shows its leftmost
// column there.
inline bool entry_on_screen(const uint8_t* entry) {
    return static_cast<uint8_t>(entry[1] - 1) < SPRITE_X_PAST_RIGHT - 1;
}

// The entries that start on screen, worked out again for those whose X
// changed (a bit per entry): a few one by one, else all of them.
uint64_t entries_on_screen(uint64_t on_screen, uint64_t changed) {
    if (std::popcount(changed) > 12) {
        on_screen = 0;
        for (unsigned index = 40; index-- > 0;) on_screen = on_screen << 1 | uint64_t{entry_on_screen(oam + 4 * index)};
        return on_screen;
    }
    for (; changed; changed &= changed - 1) {
        auto index = static_cast<unsigned>(std::countr_zero(changed));
        uint64_t bit = uint64_t{1} << index;
        on_screen = (on_screen & ~bit) | (entry_on_screen(oam + 4 * index) ? bit : 0);
    }
    return on_screen;
}

// The bits of byte k (0-7, in memory order) of eight bytes read as one word.
constexpr uint64_t byte_bits(unsigned k) {
    return uint64_t{0xFF} << 8 * (std::endian::native == std::endian::little ? k : 7 - k);
}
constexpr uint64_t FIRST_OF_TWO = byte_bits(0) | byte_bits(1) | byte_bits(2) | byte_bits(3);
// Bit 0 when the first entry of the two differs in the bits given for it,
// bit 1 when the second does.
inline uint64_t pair_bits(uint64_t differ, uint64_t first, uint64_t second) {
    return uint64_t{(differ & first) != 0} | uint64_t{(differ & second) != 0} << 1;
}

// The entries whose four bytes differ from the table's copy of OAM, and
// those whose Y differs and whose X differs, as a bit per entry: two
// entries at a time.
struct entry_changes {
    uint64_t any;
    uint64_t y;
    uint64_t x;
};
entry_changes entries_changed(const scan_table& table) {
    entry_changes changes = {0, 0, 0};
    for (unsigned pair = 0; pair < 20; ++pair) {
        uint64_t seen, now;
        std::memcpy(&seen, table.oam_copy + 8 * pair, sizeof seen);
        std::memcpy(&now, oam + 8 * pair, sizeof now);
        uint64_t differ = seen ^ now;
        if (!differ) continue;
        unsigned first = 2 * pair;
        changes.any |= pair_bits(differ, FIRST_OF_TWO, ~FIRST_OF_TWO) << first;
        changes.y |= pair_bits(differ, byte_bits(0), byte_bits(4)) << first;
        changes.x |= pair_bits(differ, byte_bits(1), byte_bits(5)) << first;
    }
    return changes;
}

// The table brought up to OAM and the mode as they stand.
[[gnu::noinline]] void scan_table_update(scan_table& table, bool tall) {
    bool colour = cart_colour_mode();
    bool built = table.oam_seen != 0 && table.colour == colour;
    table.oam_seen = oam_changes;
    constexpr uint64_t every_entry = (uint64_t{1} << 40) - 1;
    entry_changes changes = {every_entry, every_entry, every_entry};
    if (built) {
        changes = entries_changed(table);
        if (!changes.any) return;
    }
    table.changed = changes.any;
    table.build_before = table.build;
    table.colour = colour;
    table.height = tall ? 16 : 8;
    table.build = ++scan_builds;
    table.on_screen = entries_on_screen(table.on_screen, changes.x);
    // Past a dozen moved entries one scan of OAM costs less.
    if (changes.y) {
        if (built && std::popcount(changes.y) <= 12) scan_lines_moved(table, changes.y);
        else scan_lines(table);
    }
    std::memcpy(table.oam_copy, oam, sizeof table.oam_copy);
}

// Whether a table is brought up to OAM.  It asks only for OAM's change
// count: the mode changes only as a cartridge starts, which clears the
// tables (and bumps the count).
inline bool scan_table_standing(const scan_table& table) { return table.oam_seen == oam_changes; }

// The table brought up to OAM for the sprite height as it stands, which
// then stands on every line until OAM or the height changes: its view
// (sprite_lines) says so in two compares, so that each line, looked at
// twice (its drawing time and its drawing), asks its own entries straight
// away.
const scan_table* view_table = &scan_tables[0];

// No table in view.  The view still points at a table, so that it never
// leads anywhere else, whatever the count it is compared with.
void view_forget() {
    sprite_lines = {0, 0, scan_tables[0].entries_on_line, 0};
    view_table = &scan_tables[0];
}

scan_table& scan_table_now() {
    uint8_t tall = io_regs[IO_LCDC] & LCDC_TALL_SPRITES;
    scan_table& table = scan_tables[tall != 0];
    if (!scan_table_standing(table)) scan_table_update(table, tall);
    sprite_lines = {oam_changes, tall, table.entries_on_line, table.on_screen};
    view_table = &table;
    return table;
}

// Each scanned entry with a column left of 168 (X = 0 included) holds the
// drawing up for 6 cycles, and the first whose leftmost pixel falls in a
// given background or window tile for that tile's pixels right of it,
// less 2: 5 for a pixel at the tile's left edge, as X = 0 always counts.
// At most ten entries of 11 cycles each: the count fits a byte.  The time
// is worked out in OAM order, for the window start and SCX given, and kept.
unsigned group_fetch_cycles(sprite_group& group, int window_start) {
    unsigned scx_fine = io_regs[IO_SCX] & 7u;
    if (group.fetch_window == window_start && (group.fetch_known >> scx_fine & 1)) return group.fetch_cycles[scx_fine];
    unsigned cycles = 0;
    uint64_t tiles_seen = 0;
    for (uint64_t left_to_do = group.scanned; left_to_do; left_to_do &= left_to_do - 1) {
        const uint8_t* entry = oam + 4 * std::countr_zero(left_to_do);
        if (entry[1] >= SPRITE_X_PAST_RIGHT) continue;
        int left = sprite_left(entry);
        // Tiles counted from 8 columns left of the screen; window tiles
        // after the background's.
        int column = entry[1] == 0 ? 0 : left >= window_start ? left - window_start + 256 : left + 8 + static_cast<int>(scx_fine);
        uint64_t tile = uint64_t{1} << (column >> 3);
        cycles += 6;
        if (!(tiles_seen & tile)) cycles += static_cast<unsigned>(std::max(5 - (column & 7), 0));
        tiles_seen |= tile;
    }
    if (group.fetch_window != window_start) {
        group.fetch_window = static_cast<int16_t>(window_start);
        group.fetch_known = 0;
    }
    group.fetch_cycles[scx_fine] = static_cast<uint8_t>(cycles);
    group.fetch_known = static_cast<uint8_t>(group.fetch_known | 1u << scx_fine);
    return cycles;
}

// What each pass draws and paints, and which of the front sprites have a
// sprite behind the background after them in the list (so with priority
// over them) whose columns overlap theirs.
void group_passes(sprite_group& group) {
    unsigned count = group.found.count;
    unsigned behind = 0, behind_count = 0;
    int front_left = SCREEN_WIDTH, front_right = 0, behind_left = SCREEN_WIDTH, behind_right = 0;
    for (unsigned i = 0; i < count; ++i) {
        const sprite_setup& setup = group.setups[i];
        behind |= unsigned{setup.behind} << i;
        behind_count += setup.behind;
        int& left = setup.behind ? behind_left : front_left;
        int& right = setup.behind ? behind_right : front_right;
        left = std::min<int>(left, setup.left);
        right = std::max<int>(right, setup.left + 8);
    }
    auto span = [](int left, int right) {
        return painted_span{static_cast<uint8_t>(std::max(left, 0)),
                            static_cast<uint8_t>(std::min(right, SCREEN_WIDTH))};
    };
    group.spans[PASS_FRONT] = span(front_left, front_right);
    group.spans[PASS_BEHIND] = span(behind_left, behind_right);
    group.spans[PASS_ALL] = span(std::min(front_left, behind_left), std::max(front_right, behind_right));
    unsigned every = (1u << count) - 1;
    group.drawn[PASS_FRONT] = static_cast<uint16_t>(every & ~behind);
    group.drawn[PASS_BEHIND] = static_cast<uint16_t>(behind);
    group.drawn[PASS_ALL] = static_cast<uint16_t>(every);
    group.found.behind = static_cast<uint8_t>(behind_count);
    unsigned under = 0;
    for (unsigned behind_to_do = behind; behind_to_do; behind_to_do &= behind_to_do - 1) {
        auto j = static_cast<unsigned>(std::countr_zero(behind_to_do));
        for (unsigned front = group.drawn[PASS_FRONT] & ((1u << j) - 1); front; front &= front - 1) {
            auto i = static_cast<unsigned>(std::countr_zero(front));
            if (std::abs(group.setups[j].left - group.setups[i].left) < 8) under |= 1u << i;
        }
    }
    group.under_behind = static_cast<uint16_t>(under);
}

// Makes the group of the entries scanned from the table, in painting
// order: the lowest priority first, so that each paints over those of
// lower priority.  In colour mode the lower OAM index has priority, so the
// entries are taken from the highest index down; in monochrome mode the
// smaller X, and at equal X the lower OAM index, so each entry so taken
// goes after those of its X or more.  Colour mode takes the VRAM bank from
// attribute bit 3 and the palette from bits 2-0, monochrome mode OBP1 from
// bit 4; sprites of 16 rows take their top tile with bit 0 of the number
// clear.
[[gnu::noinline]] void group_make(sprite_group& group, const scan_table& table, uint64_t scanned) {
    bool colour = table.colour;
    int height = table.height;
    unsigned tile_mask = height == 16 ? 0xFE : 0xFF;
    unsigned bank_bit = colour ? ATTR_BANK : 0;
    group.scanned = scanned;
    group.build = table.build;
    group.fetch_known = 0;
    unsigned count = 0;
    for (uint64_t left_to_do = scanned & table.on_screen; left_to_do; ++count) {
        auto index = static_cast<unsigned>(63 - std::countl_zero(left_to_do));
        left_to_do ^= uint64_t{1} << index;
        const uint8_t* entry = oam + 4 * index;
        unsigned attributes = entry[3];
        bool y_flip = attributes & ATTR_Y_FLIP;
        static_assert(ATTR_BANK << 10 == VRAM_BANK_SIZE);
        int tile_at = static_cast<int>((attributes & bank_bit) << 10 | (entry[2] & tile_mask) * 16);
        // Row r of the sprite (r = LY - top) is at 2 r, or flipped at
        // 2 (height - 1 - r), from the tile's first byte.
        int top = sprite_top(entry);
        int row_zero = tile_at + (y_flip ? 2 * (top + height - 1) : -2 * top);
        sprite_setup setup = {
            static_cast<int16_t>(sprite_left(entry)),
            static_cast<int16_t>(row_zero),
            static_cast<int8_t>(y_flip ? -2 : 2),
            static_cast<uint8_t>(colour ? attributes & 7 : 8 + ((attributes & ATTR_OBP1) >> 4)),
            (attributes & ATTR_X_FLIP) != 0,
            (attributes & ATTR_PRIORITY) != 0,
        };
        sprite_setup* at = group.setups + count;
        if (!colour)
            for (; at != group.setups && at[-1].left < setup.left; --at) *at = at[-1];
        *at = setup;
    }
    group.found.count = static_cast<uint8_t>(count);
    group_passes(group);
}

// Whether the group holds for the table and a line that scans `scanned`:
// one made from this build for the same entries, or from the build before
// for entries none of which changed since, which is then taken into this
// build (a group depends on nothing else).
inline bool group_holds(sprite_group& group, const scan_table& table, uint64_t scanned) {
    if (group.scanned != scanned) return false;
    if (group.build == table.build) return true;
    if (group.build != table.build_before || (scanned & table.changed)) return false;
    group.build = table.build;
    return true;
}

// The group of line LY, which scans `scanned` (some entry): its own, or one
// made afresh in the slot of the line's number.  The lines below that scan
// the same entries are given it too, so that they find it standing: a
// frame of moving sprites looks for a group once per run of lines.
sprite_group& line_group(scan_table& table, uint64_t scanned) {
    unsigned line = ly_counter;
    unsigned slot = table.line_groups[line];
    if (!group_holds(table.groups[slot], table, scanned)) {
        slot = line;
        group_make(table.groups[slot], table, scanned);
    }
    for (unsigned below = line; below < SCREEN_HEIGHT && table.entries_on_line[below] == scanned; ++below)
        table.line_groups[below] = static_cast<uint8_t>(slot);
    return table.groups[slot];
}

// Whether the group remembered for line LY, which scans `scanned`, holds
// as it stands, without being looked at further.
inline const sprite_group* line_group_standing(const scan_table& table, uint64_t scanned) {
    const sprite_group& group = table.groups[table.line_groups[ly_counter]];
    return group.build == table.build && group.scanned == scanned ? &group : nullptr;
}

// A line that scans some entry and whose fetch time is not kept as asked
// for, or whose table must first be brought up to OAM.
[[gnu::noinline]] unsigned line_fetch_cycles_renewed(int window_start) {
    scan_table& table = scan_table_now();
    uint64_t scanned = table.entries_on_line[ly_counter];
    if (!scanned) return 0;
    return group_fetch_cycles(line_group(table, scanned), window_start);
}

// The line's sprites from its group.
inline void line_sprites_take(const sprite_group& group) {
    drawing = &group;
    render_sprites_found = group.found;
}

// The same for a line whose group or table must first be brought up to
// OAM.
[[gnu::noinline]] void line_sprites_take_renewed() {
    scan_table& table = scan_table_now();
    uint64_t scanned = table.entries_on_line[ly_counter];
    if (!(scanned & table.on_screen)) {
        render_sprites_found.count = render_sprites_found.behind = 0;
        return;
    }
    line_sprites_take(line_group(table, scanned));
}

// The row of the setup's sprite on line LY, from VRAM as it is while the
// line is drawn.
inline uint16_t setup_row(const sprite_setup& setup) {
    return decode_row(vram + setup_row_at(setup, ly_counter), setup.x_flip);
}

// The pixels of the sprite painted in position `at` of the group's list
// that sprites behind the background with priority over it (later in the
// list) hide: their opaque pixels, moved to this sprite's columns.
[[gnu::noinline]] uint16_t hidden_by_behind(const sprite_group& group, unsigned at) {
    int left = group.setups[at].left;
    uint32_t hidden = 0;
    for (unsigned behind = group.drawn[PASS_BEHIND] >> (at + 1) << (at + 1); behind; behind &= behind - 1) {
        auto j = static_cast<unsigned>(std::countr_zero(behind));
        int shift = 2 * (group.setups[j].left - left);
        if (shift <= -16 || shift >= 16) continue;
        uint32_t bits = opaque_bits(setup_row(group.setups[j]));
        hidden |= shift >= 0 ? bits << shift : bits >> -shift;
    }
    return static_cast<uint16_t>(hidden);
}

// The pixels of columns col..col+7 (col 0-152) that the line's tiles show
// over a sprite there: those whose colour is not 0, with high_only only
// those of tiles with attribute bit 7.  The eight columns lie in one layer.
uint16_t tiles_over(const line_tiles& tiles, int col, bool high_only) {
    bool window = col >= tiles.window_start;
    const uint16_t* rows = window ? tiles.window_rows : tiles.background_rows;
    const uint8_t* attributes = window ? tiles.window_attributes : tiles.background_attributes;
    unsigned at = window ? static_cast<unsigned>(col - tiles.window_start) : (tiles.scx + static_cast<unsigned>(col)) % 256;
    unsigned column = at / 8, next = (column + 1) % 32;
    uint32_t two = rows[column] | uint32_t{rows[next]} << 16;
    uint32_t any = (two | two >> 1) & 0x55555555u;
    uint32_t over = any | any << 1;
    if (high_only)
        over &= ((attributes[column] & ATTR_PRIORITY) ? 0xFFFFu : 0) | ((attributes[next] & ATTR_PRIORITY) ? 0xFFFF0000u : 0);
    return static_cast<uint16_t>(over >> (2 * (at % 8)));
}

// The tiles under a line's sprites, and which positions of the group's list
// they may show over.
struct sprite_covers {
    line_tiles tiles;
    uint16_t covered;
    uint16_t high_only;  // of those, the ones that only tiles with attribute bit 7 show over
};

// Paints the sprites in the positions drawn of the group's list on line
// LY, with (hiding) the pixels of those in front that sprites behind the
// background with priority over them hide left out, or (covering) the
// pixels that the tiles show over.
template <bool hiding, bool covering = false>
void paint_sprites(const sprite_group& group, unsigned drawn, const sprite_covers* covers = nullptr) {
    uint16_t* line = line_pixels();
    unsigned line_number = ly_counter;
    for (; drawn; drawn &= drawn - 1) {
        auto i = static_cast<unsigned>(std::countr_zero(drawn));
        const sprite_setup& setup = group.setups[i];
        uint16_t pixels = decode_row(vram + setup_row_at(setup, line_number), setup.x_flip);
        if (hiding && (group.under_behind >> i & 1)) pixels &= static_cast<uint16_t>(~hidden_by_behind(group, i));
        // A row with no pixel to show (a blank row, or one hidden whole)
        // paints nothing.
        if (!pixels) continue;
        const opaque_palette& palette = *object_palettes[setup.palette];
        int left = setup.left;
        if (!tile_on_screen(left)) {
            // Cut by an edge: the row moved along to the eight columns at
            // that edge, its pixels off screen dropped and colour 0, which
            // paints nothing, moved in for them.
            int edge = left < 0 ? 0 : SCREEN_WIDTH - 8;
            pixels = static_cast<uint16_t>(left < 0 ? pixels >> (2 * -left) : pixels << (2 * (left - edge)));
            left = edge;
        }
        if (covering && (covers->covered >> i & 1)) {
            pixels &= static_cast<uint16_t>(~tiles_over(covers->tiles, left, covers->high_only >> i & 1));
            if (!pixels) continue;
        }
        paint_masked_on_screen(line, left, pixels, palette);
    }
}

}  // namespace

// The window starts at window_start (SCREEN_WIDTH: not on this line).  Lines
// that scan no entry, and lines whose group holds with the time asked for,
// are answered here; the groups exist only for the visible lines, which
// alone scan entries.
unsigned sprites_fetch_cycles(int window_start) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return 0;
    if (sprite_lines_standing()) {
        const scan_table& table = *view_table;
        uint64_t scanned = table.entries_on_line[ly_counter];
        if (!scanned) return 0;
        unsigned scx_fine = io_regs[IO_SCX] & 7u;
        const sprite_group* group = line_group_standing(table, scanned);
        if (group && group->fetch_window == window_start && (group->fetch_known >> scx_fine & 1))
            return group->fetch_cycles[scx_fine];
    }
    return line_fetch_cycles_renewed(window_start);
}

// A line that may have sprites on screen, or whose table must first be
// brought up to OAM.
void sprites_find_on_line() {
    if (sprite_lines_standing()) {
        const scan_table& table = *view_table;
        if (const sprite_group* group = line_group_standing(table, table.entries_on_line[ly_counter])) {
            line_sprites_take(*group);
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
    view_forget();
}

// A table that has seen no OAM is built again from the whole of it, and
// none of its groups carries over.
void sprites_forget_tables() {
    for (scan_table& table : scan_tables) table.oam_seen = 0;
    view_forget();
}

// An entry is drawn when its bit 7 equals priority (0x81 matches none); in
// colour mode force draws every entry.  The columns painted are marked once
// for the pass.
void sprites_draw(uint8_t priority, uint8_t force) {
    line_clear();
    if (!render_sprites_found.count) return;
    line_copy_forget();
    sprite_pass pass = force && cart_colour_mode() ? PASS_ALL
                       : priority == ATTR_PRIORITY ? PASS_BEHIND
                       : priority == 0             ? PASS_FRONT
                                                   : PASS_NONE;
    if (pass == PASS_NONE) return;
    const sprite_group& group = *drawing;
    if (pass == PASS_FRONT && group.under_behind) paint_sprites<true>(group, group.drawn[pass]);
    else paint_sprites<false>(group, group.drawn[pass]);
    line_mark_painted(group.spans[pass].left, group.spans[pass].right);
}

// The tiles a pass repaints over sprites are the line's own, so instead each
// sprite's pixels that they would cover are left out: one pass, no tile
// painted twice.  A sprite behind the background after a front one it
// overlaps hides the front one's pixels under its own, and where the tiles
// then show over it they show over both: that is left to the passes.
bool sprites_draw_covered(bool front_covered) {
    const sprite_group& group = *drawing;
    if (group.under_behind) return false;
    line_clear();
    // The eight columns each row is painted at (a row cut by an edge at the
    // eight of that edge), which must lie in one layer.
    painted_span span = group.spans[PASS_ALL];
    int left = std::min<int>(span.left, SCREEN_WIDTH - 8), right = std::max<int>(span.right, 8);
    sprite_covers covers{};
    if (!line_tiles_kept(covers.tiles, left, right)) return false;
    int start = covers.tiles.window_start;
    if (left < start && right > start) return false;
    line_copy_forget();
    covers.covered = front_covered ? group.drawn[PASS_ALL] : group.drawn[PASS_BEHIND];
    covers.high_only = group.drawn[PASS_FRONT];
    paint_sprites<false, true>(group, group.drawn[PASS_ALL], &covers);
    return true;
}

void render_sprites(uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return;
    sprites_find();
    if (cart_colour_mode()) cgb_opaque_refresh();
    else dmg_opaque_refresh();
    sprites_draw(priority, force);
}
