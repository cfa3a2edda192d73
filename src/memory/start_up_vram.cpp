// start_up_vram: what the monochrome console's start-up program leaves in
// VRAM when it hands over at 0x0100.  It scrolls the cartridge header's logo
// down the screen, so the logo's tiles, the registered-trademark sign after
// them and the two map rows that show them are still there; games that never
// clear VRAM (and test cartridges that draw tile 25 as sprites) show them.
// The colour console's start-up program clears VRAM before it hands over.
#include "memory/start_up_vram.h"

#include "memory/rom.h"
#include "memory/stores.h"

namespace {

constexpr unsigned LOGO_FIRST = 0x0104;  // the 48 logo bytes of the header
constexpr unsigned LOGO_BYTES = 48;
constexpr unsigned LOGO_TILES = 24;      // tiles 1-24, from 0x8010
constexpr unsigned TRADEMARK_TILE = 25;  // 0x8190
constexpr uint8_t TRADEMARK_ROWS[8] = {0x3C, 0x42, 0xB9, 0xA5, 0xB9, 0xA5, 0x42, 0x3C};
// The map rows: tiles 1-12 then the sign on one, tiles 13-24 on the next.
constexpr unsigned MAP_UPPER = 0x1904, MAP_SIGN = 0x1910, MAP_LOWER = 0x1924;

// A nibble's four bits, each doubled to two pixels (bit 3 gives 7 and 6).
uint8_t doubled(unsigned nibble) {
    unsigned row = 0;
    for (unsigned bit = 0; bit < 4; ++bit)
        if (nibble & (1u << bit)) row |= 3u << (2 * bit);
    return static_cast<uint8_t>(row);
}

// Bit plane 0 of a tile row; plane 1 stays 0, so the logo is colour 1.
void put_plane0_row(unsigned tile, unsigned row, uint8_t bits) { vram[tile * 16 + row * 2] = bits; }

}  // namespace

void start_up_vram_fill() {
    // Each header byte makes four rows: its high nibble the first two, its
    // low nibble the next two; so two bytes make a tile.
    for (unsigned i = 0; i < LOGO_BYTES; ++i) {
        uint8_t byte = rom_image[LOGO_FIRST + i];
        unsigned tile = 1 + i / 2, row = (i % 2) * 4;
        put_plane0_row(tile, row, doubled(byte >> 4));
        put_plane0_row(tile, row + 1, doubled(byte >> 4));
        put_plane0_row(tile, row + 2, doubled(byte & 0x0F));
        put_plane0_row(tile, row + 3, doubled(byte & 0x0F));
    }
    for (unsigned row = 0; row < 8; ++row) put_plane0_row(TRADEMARK_TILE, row, TRADEMARK_ROWS[row]);
    for (unsigned i = 0; i < LOGO_TILES / 2; ++i) {
        vram[MAP_UPPER + i] = static_cast<uint8_t>(1 + i);
        vram[MAP_LOWER + i] = static_cast<uint8_t>(1 + LOGO_TILES / 2 + i);
    }
    vram[MAP_SIGN] = TRADEMARK_TILE;
    vram_all_changed();
}
