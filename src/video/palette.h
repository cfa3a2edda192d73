// Palettes and colour conversion to the screen's native 16-bit pixels.
// Colours are converted when they are defined, never while drawing.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "memory/stores.h"

struct pixel_format {
    uint8_t Rloss, Gloss, Bloss, Rshift, Gshift, Bshift;
};

// The pixel format in use: the screen surface's, or 5-6-5 when headless.
extern pixel_format screen_pixel_format;
constexpr pixel_format PIXEL_FORMAT_RGB565 = {3, 2, 3, 11, 5, 0};

extern uint16_t dmg_shades[4];
extern uint16_t dmg_bg_palette[4];
extern uint16_t dmg_obj0_palette[4];
extern uint16_t dmg_obj1_palette[4];
extern uint8_t cgb_bg_palette_ram[64];
extern uint8_t cgb_obj_palette_ram[64];
extern uint16_t cgb_bg_colours[32];
extern uint16_t cgb_obj_colours[32];
// Set by every change of the two colour tables, so that the renderers can
// tell when the colours they prepared from them are out of date (they clear
// it when they look).
extern uint8_t cgb_colours_changed;
extern uint8_t bg_palette_index;
extern uint8_t bg_palette_autoinc;
extern uint8_t obj_palette_index;
extern uint8_t obj_palette_autoinc;

enum palette_which : uint8_t { PALETTE_BG = 0, PALETTE_OBJ = 1 };

uint16_t rgb_to_native(unsigned red, unsigned green, unsigned blue);
// Back from a native pixel to 8-bit channels (screenshots).
void native_to_rgb(uint16_t pixel, uint8_t rgb[3]);
void palette_compute_shades();
// The colour-mode start-up palettes, for the reset: every background colour
// white (0x7FFF), converted in the pixel format of the moment; the object
// palettes are left as they are.  Does nothing in monochrome mode.
void palette_reset();
// What a blank screen (display off) shows: the lightest shade, or white in
// colour mode.
uint16_t blank_colour();
// Called once per drawn monochrome line, so a palette written in the middle
// of a frame takes effect from the next line drawn.  Games write their
// palettes far less often than that: the three are decoded again only when
// a register or the shades differ from what they were decoded from, BGP,
// OBP0 and OBP1 side by side (DMG_NOT_DECODED matches no registers) and
// the four shades as one word.  dmg_palettes_decodes counts the decodings
// (and the palettes cleared), so that what is prepared from them can tell
// it is out of date.
constexpr uint32_t DMG_NOT_DECODED = 1u << 24;
extern uint32_t dmg_palettes_decodes;
extern uint32_t dmg_decoded_registers;
extern uint64_t dmg_decoded_shades;
void dmg_palettes_decode(uint32_t registers, uint64_t shades);
inline void decode_dmg_palettes() {
    static_assert(IO_OBP0 == IO_BGP + 1 && IO_OBP1 == IO_BGP + 2);
    uint32_t registers;
    std::memcpy(&registers, io_regs + IO_BGP, sizeof registers);
    registers = std::endian::native == std::endian::little ? registers & 0xFFFFFF : registers >> 8;
    uint64_t shades;
    std::memcpy(&shades, dmg_shades, sizeof shades);
    if (registers != dmg_decoded_registers || shades != dmg_decoded_shades) dmg_palettes_decode(registers, shades);
}
void palette_index_write(palette_which which, uint8_t value);
void palette_data_write(palette_which which, uint8_t value);
// Converts every colour of both palette memories again (the memories put
// back from a save state, or another screen format) and masks the two
// indices and auto-increment flags into range.
void palette_convert_all();
void palette_clear_state();
