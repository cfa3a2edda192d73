// The sprite pass, shared by both renderers.  The sprites crossing the line
// are found once per line; each pass then paints, in OAM order, those whose
// priority bit matches it, each over the ones before, so where sprites
// overlap the highest-numbered entry shows.  There is no limit of sprites
// per line.  Colour 0 is transparent.  Sprites always take their tiles from
// the unsigned area at 0x8000; in colour mode attribute bit 3 picks the VRAM
// bank and bits 2-0 the palette, in monochrome mode bit 4 picks OBP1.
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

// An entry's top line and left column on screen, each modulo 256: an entry
// with Y < 16 or X < 8 lands at 240..255 or 248..255 and is never drawn.
inline unsigned sprite_top(const uint8_t* entry) { return (entry[0] - 16u) & 0xFF; }
inline unsigned sprite_left(const uint8_t* entry) { return (entry[1] - 8u) & 0xFF; }

void draw_entry(uint16_t* line, const uint8_t* entry, unsigned height, bool colour) {
    uint8_t attributes = entry[3];
    unsigned row = ly_counter - sprite_top(entry);
    if (attributes & ATTR_Y_FLIP) row ^= height - 1;
    unsigned tile = height == 16 ? entry[2] & 0xFEu : entry[2];
    unsigned bank = colour && (attributes & ATTR_BANK) ? VRAM_BANK_SIZE : 0;
    const uint8_t* bytes = vram + bank + tile * 16 + row * 2;
    uint16_t pixels = decode_row(bytes, attributes & ATTR_X_FLIP);
    const opaque_palette& palette = colour ? cgb_obj_opaque[attributes & 7] : dmg_obj_opaque[(attributes & ATTR_OBP1) >> 4];
    int left = static_cast<int>(sprite_left(entry));
    paint_masked(line, left, pixels, palette);
    line_mark_painted(left, std::min(left + 8, SCREEN_WIDTH));
}

// Which entries cross each line, as a bit per entry, worked out from a copy
// of OAM and the sprite height and used for as long as both are unchanged
// (most games move their sprites once a frame, not once a line).
struct line_table {
    bool valid;
    unsigned height;
    uint8_t oam_seen[160];
    uint64_t entries_on_line[256];
};
line_table sprite_lines;

// Rows y..y+H-1 computed without wrapping, so a sprite that starts above the
// screen shows none of its rows; one that starts right of column 159 is
// never drawn, while one at column 159 shows its leftmost column there.
void sprite_lines_build(unsigned height) {
    line_table& table = sprite_lines;
    table.valid = true;
    table.height = height;
    std::memcpy(table.oam_seen, oam, sizeof table.oam_seen);
    std::fill(std::begin(table.entries_on_line), std::end(table.entries_on_line), 0);
    for (unsigned index = 0; index < 40; ++index) {
        const uint8_t* entry = oam + 4 * index;
        if (sprite_left(entry) >= SCREEN_WIDTH) continue;
        unsigned top = sprite_top(entry);
        for (unsigned line = top; line < top + height && line < 256; ++line)
            table.entries_on_line[line] |= uint64_t{1} << index;
    }
}

}  // namespace

void sprites_find() {
    unsigned height = sprite_height();
    const line_table& table = sprite_lines;
    if (!table.valid || table.height != height || std::memcmp(table.oam_seen, oam, sizeof table.oam_seen) != 0)
        sprite_lines_build(height);
    line_sprites& found = render_sprites_found;
    found.count = found.behind = 0;
    for (uint64_t entries = table.entries_on_line[ly_counter]; entries; entries &= entries - 1) {
        auto index = static_cast<uint8_t>(std::countr_zero(entries));
        found.entries[found.count++] = index;
        found.behind = static_cast<uint8_t>(found.behind + (oam[4 * index + 3] >> 7));
    }
}

void sprites_clear() { sprite_lines = {}; }

// In monochrome mode an entry is drawn when its bit 7 equals priority; in
// colour mode force draws every entry.
void sprites_draw(uint8_t priority, uint8_t force) {
    bool colour = cart_colour_mode();
    bool every_entry = colour && force;
    unsigned height = sprite_height();
    line_clear();
    uint16_t* line = line_pixels();
    const line_sprites& found = render_sprites_found;
    for (unsigned i = 0; i < found.count; ++i) {
        const uint8_t* entry = oam + 4 * found.entries[i];
        if (every_entry || (entry[3] & ATTR_PRIORITY) == priority) draw_entry(line, entry, height, colour);
    }
}

void render_sprites(uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return;
    sprites_find();
    if (cart_colour_mode()) cgb_opaque_refresh();
    else dmg_opaque_refresh();
    sprites_draw(priority, force);
}
