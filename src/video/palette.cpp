// Palettes and colour conversion.  Every colour the renderers draw is a native
// pixel, already in the screen's 16-bit format, so that drawing is one table
// lookup and presenting a frame is a plain copy.  This file owns the
// conversion (and its inverse for screenshots), the four monochrome shades,
// the decoding of BGP, OBP0 and OBP1, and the colour model's palette
// memory behind BCPS/BCPD and OCPS/OCPD with its converted colour tables.
#include "video/palette.h"

#include <cstring>

#include "memory/rom.h"
#include "memory/stores.h"

pixel_format screen_pixel_format;
uint16_t dmg_shades[4];
uint16_t dmg_bg_palette[4];
uint16_t dmg_obj0_palette[4];
uint16_t dmg_obj1_palette[4];
uint8_t cgb_bg_palette_ram[64];
uint8_t cgb_obj_palette_ram[64];
uint16_t cgb_bg_colours[32];
uint16_t cgb_obj_colours[32];
uint8_t cgb_colours_changed;
uint8_t bg_palette_index;
uint8_t bg_palette_autoinc;
uint8_t obj_palette_index;
uint8_t obj_palette_autoinc;

namespace {

// The monochrome LCD's four shades, lightest first: a green-tinted grey scale.
constexpr uint8_t SHADE_RGB[4][3] = {{225, 248, 200}, {136, 192, 128}, {16, 102, 93}, {8, 24, 0}};

// A shift by 32 or more places gives 0 instead of being undefined, so a
// format whose channel is lost entirely simply contributes nothing.
inline uint32_t shift_left(uint32_t value, unsigned count) { return count >= 32 ? 0 : value << count; }
inline uint32_t shift_right(uint32_t value, unsigned count) { return count >= 32 ? 0 : value >> count; }

// Back from a native pixel: the channel's remaining bits at its shift, moved
// up again by its loss (the lost low bits read as 0).
inline uint8_t channel_of(uint16_t pixel, unsigned loss, unsigned shift) {
    uint32_t mask = shift_right(0xFF, loss);
    return static_cast<uint8_t>(shift_left(shift_right(pixel, shift) & mask, loss));
}

void decode_register(uint8_t value, uint16_t table[4]) {
    for (int i = 0; i < 4; ++i) table[i] = dmg_shades[(value >> (2 * i)) & 3];
}

// One of the two palette memories with its colour table, index and
// auto-increment flag: BCPS/BCPD drive the background one, OCPS/OCPD the
// object one.
struct palette_port {
    uint8_t* memory;
    uint16_t* colours;
    uint8_t* index;
    uint8_t* autoinc;
};

const palette_port palette_ports[2] = {
    {cgb_bg_palette_ram, cgb_bg_colours, &bg_palette_index, &bg_palette_autoinc},
    {cgb_obj_palette_ram, cgb_obj_colours, &obj_palette_index, &obj_palette_autoinc},
};

}  // namespace

uint16_t rgb_to_native(unsigned red, unsigned green, unsigned blue) {
    const pixel_format& f = screen_pixel_format;
    uint32_t pixel = shift_left(shift_right(red, f.Rloss), f.Rshift) |
                     shift_left(shift_right(green, f.Gloss), f.Gshift) |
                     shift_left(shift_right(blue, f.Bloss), f.Bshift);
    return static_cast<uint16_t>(pixel);
}

void native_to_rgb(uint16_t pixel, uint8_t rgb[3]) {
    const pixel_format& f = screen_pixel_format;
    rgb[0] = channel_of(pixel, f.Rloss, f.Rshift);
    rgb[1] = channel_of(pixel, f.Gloss, f.Gshift);
    rgb[2] = channel_of(pixel, f.Bloss, f.Bshift);
}

void palette_compute_shades() {
    for (int i = 0; i < 4; ++i) dmg_shades[i] = rgb_to_native(SHADE_RGB[i][0], SHADE_RGB[i][1], SHADE_RGB[i][2]);
}

// The colour model's start-up leaves all 32 background colours white: the
// bytes 0xFF, 0x7F each, written as a game would so that the colour table
// follows.  The index and increment flag are the reset's own (both 0).
void palette_reset() {
    if (!cart_colour_mode()) return;
    bg_palette_index = 0;
    bg_palette_autoinc = 1;
    for (unsigned byte = 0; byte < sizeof cgb_bg_palette_ram; ++byte)
        palette_data_write(PALETTE_BG, (byte & 1) ? 0x7F : 0xFF);
    bg_palette_index = bg_palette_autoinc = 0;
}

uint16_t blank_colour() { return cart_colour_mode() ? rgb_to_native(0xF8, 0xF8, 0xF8) : dmg_shades[0]; }

uint32_t dmg_palettes_decodes = 1;
uint32_t dmg_decoded_registers = DMG_NOT_DECODED;
uint64_t dmg_decoded_shades;

void dmg_palettes_decode(uint32_t registers, uint64_t shades) {
    dmg_decoded_registers = registers;
    dmg_decoded_shades = shades;
    decode_register(io_regs[IO_BGP], dmg_bg_palette);
    decode_register(io_regs[IO_OBP0], dmg_obj0_palette);
    decode_register(io_regs[IO_OBP1], dmg_obj1_palette);
    ++dmg_palettes_decodes;
}

// BCPS / OCPS: bits 5-0 the byte index, bit 7 auto-increment; bit 6 unused.
void palette_index_write(palette_which which, uint8_t value) {
    const palette_port& port = palette_ports[which & 1];
    *port.index = value & 0x3F;
    *port.autoinc = value >> 7;
}

// BCPD / OCPD: stores one byte of a little-endian colour (red bits 0-4,
// green 5-9, blue 10-14) and converts the whole colour again, whichever of
// its two bytes was written.  Each 5-bit channel becomes the top five bits
// of an 8-bit one, so 31 is 248.
static void convert_colour(const palette_port& port, unsigned even) {
    unsigned low = port.memory[even];
    unsigned high = port.memory[even + 1];
    unsigned red = (low << 3) & 0xF8;
    unsigned green = ((high << 6) & 0xFF) | ((low & 0xE0) >> 2);
    unsigned blue = (high & 0x7C) << 1;
    port.colours[even / 2] = rgb_to_native(red, green, blue);
    cgb_colours_changed = 1;
}

void palette_data_write(palette_which which, uint8_t value) {
    const palette_port& port = palette_ports[which & 1];
    uint8_t index = *port.index;
    port.memory[index] = value;
    convert_colour(port, index & 0x3Eu);
    *port.index = static_cast<uint8_t>((index + *port.autoinc) & 0x3F);
}

void palette_convert_all() {
    for (const palette_port& port : palette_ports) {
        *port.index &= 0x3F;
        *port.autoinc &= 1;
        for (unsigned even = 0; even < 64; even += 2) convert_colour(port, even);
    }
}

void palette_clear_state() {
    screen_pixel_format = {};
    std::memset(dmg_shades, 0, sizeof dmg_shades);
    std::memset(dmg_bg_palette, 0, sizeof dmg_bg_palette);
    std::memset(dmg_obj0_palette, 0, sizeof dmg_obj0_palette);
    std::memset(dmg_obj1_palette, 0, sizeof dmg_obj1_palette);
    dmg_decoded_registers = DMG_NOT_DECODED;
    ++dmg_palettes_decodes;
    std::memset(cgb_bg_palette_ram, 0, sizeof cgb_bg_palette_ram);
    std::memset(cgb_obj_palette_ram, 0, sizeof cgb_obj_palette_ram);
    std::memset(cgb_bg_colours, 0, sizeof cgb_bg_colours);
    std::memset(cgb_obj_colours, 0, sizeof cgb_obj_colours);
    cgb_colours_changed = 1;
    bg_palette_index = bg_palette_autoinc = 0;
    obj_palette_index = obj_palette_autoinc = 0;
}
