// The sprite pass, shared by both renderers.  The sprites crossing the line
// are found once per line; each pass then paints, in OAM order, those whose
// priority bit matches it, each over the ones before, so where sprites
// overlap the highest-numbered entry shows.  There is no limit of sprites
// per line.  Colour 0 is transparent.  Sprites always take their tiles from
// the unsigned area at 0x8000; in colour mode attribute bit 3 picks the VRAM
// bank and bits 2-0 the palette, in monochrome mode bit 4 picks OBP1.
#include <algorithm>

#include "memory/rom.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

namespace {

constexpr uint8_t LCDC_SPRITES_ON = 0x02;
constexpr uint8_t LCDC_TALL_SPRITES = 0x04;

constexpr uint8_t ATTR_BEHIND = 0x80;
constexpr uint8_t ATTR_Y_FLIP = 0x40;
constexpr uint8_t ATTR_X_FLIP = 0x20;
constexpr uint8_t ATTR_OBP1 = 0x10;
constexpr uint8_t ATTR_BANK = 0x08;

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
    uint16_t pixels = (attributes & ATTR_X_FLIP) ? decode_row_flipped(bytes) : decode_row(bytes);
    const uint16_t* colours = colour ? cgb_obj_colours + (attributes & 7) * 4
                              : (attributes & ATTR_OBP1) ? dmg_obj1_palette
                                                         : dmg_obj0_palette;
    int left = static_cast<int>(sprite_left(entry));
    paint_masked(line, left, pixels, colours);
    line_mark_painted(left, std::min(left + 8, SCREEN_WIDTH));
}

}  // namespace

// Rows y..y+H-1 computed without wrapping, so a sprite that starts above the
// screen shows none of its rows; one that starts right of column 159 is
// never drawn, while one at column 159 shows its leftmost column there.
void sprites_find() {
    line_sprites& found = render_sprites_found;
    found.count = found.behind = 0;
    unsigned height = sprite_height();
    for (uint8_t index = 0; index < 40; ++index) {
        const uint8_t* entry = oam + 4 * index;
        if (ly_counter - sprite_top(entry) >= height || sprite_left(entry) >= SCREEN_WIDTH) continue;
        found.entries[found.count++] = index;
        found.behind = static_cast<uint8_t>(found.behind + (entry[3] >> 7));
    }
}

// In monochrome mode an entry is drawn when its bit 7 equals priority; in
// colour mode force draws every entry.
void sprites_draw(uint8_t priority, uint8_t force) {
    bool colour = cart_colour_mode();
    bool every_entry = colour && force;
    unsigned height = sprite_height();
    uint16_t* line = line_pixels();
    const line_sprites& found = render_sprites_found;
    for (unsigned i = 0; i < found.count; ++i) {
        const uint8_t* entry = oam + 4 * found.entries[i];
        if (every_entry || (entry[3] & ATTR_BEHIND) == priority) draw_entry(line, entry, height, colour);
    }
}

void render_sprites(uint8_t priority, uint8_t force) {
    if (!(io_regs[IO_LCDC] & LCDC_SPRITES_ON)) return;
    sprites_find();
    sprites_draw(priority, force);
}
