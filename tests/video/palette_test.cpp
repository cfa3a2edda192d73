// Colour conversion to native pixels and back, the monochrome shades and
// register palettes, and the colour model's palette memory written through
// its index and data registers.
#include <gtest/gtest.h>

#include "memory/bus.h"
#include "video/palette.h"
#include "video/video_fixture.h"

namespace {

// The four-field product of one conversion: the format is put in screen_pixel_format first, then
// native must equal what rgb_to_native makes of the 8-bit channels.
struct conversion_case {
    pixel_format format;
    unsigned red, green, blue;
    uint16_t native;
};

class RgbToNative : public ::testing::TestWithParam<conversion_case> {};

TEST_P(RgbToNative, PlacesEachChannelByItsLossAndShift) {
    const conversion_case& c = GetParam();
    // rgb_to_native takes no format argument and reads this global. It keeps its value after the
    // test, so a test that depends on a format has to set it or boot the video first.
    screen_pixel_format = c.format;
    EXPECT_EQ(rgb_to_native(c.red, c.green, c.blue), c.native);
}

// The fields are the low bits each channel loses (red, green, blue), then the left shift that
// places it. White here is 31 << 10 | 31 << 5 | 31 = 0x7FFF.
constexpr pixel_format RGB555 = {3, 3, 3, 10, 5, 0};
constexpr pixel_format BGR565 = {3, 2, 3, 0, 5, 11};
constexpr pixel_format NO_BLUE = {3, 2, 8, 11, 5, 0};    // blue loses all its bits
// C++ leaves a shift by the operand's width or more undefined, so such a channel must come out as
// nothing. White keeps only green: 63 << 5 = 0x07E0.
constexpr pixel_format FAR_SHIFTS = {0, 2, 3, 40, 5, 32};  // red and blue shifted past 31
constexpr pixel_format HIGH_RED = {0, 2, 3, 16, 5, 0};   // red lands above bit 15

// Worked example for (225, 248, 200) in 5-6-5: 225 >> 3 = 28, 248 >> 2 = 62 and 200 >> 3 = 25, so
// 0xE000 | 0x07C0 | 0x0019 = 0xE7D9.
INSTANTIATE_TEST_SUITE_P(
    Formats, RgbToNative,
    ::testing::Values(conversion_case{PIXEL_FORMAT_RGB565, 255, 255, 255, 0xFFFF},
                      conversion_case{PIXEL_FORMAT_RGB565, 248, 0, 0, 0xF800},
                      conversion_case{PIXEL_FORMAT_RGB565, 0, 252, 0, 0x07E0},
                      conversion_case{PIXEL_FORMAT_RGB565, 0, 0, 7, 0x0000},  // below the lost bits
                      conversion_case{PIXEL_FORMAT_RGB565, 225, 248, 200, 0xE7D9},
                      conversion_case{RGB555, 255, 255, 255, 0x7FFF},
                      conversion_case{BGR565, 255, 0, 0, 0x001F},
                      conversion_case{NO_BLUE, 0, 0, 255, 0x0000},
                      conversion_case{NO_BLUE, 255, 255, 255, 0xFFE0},
                      conversion_case{FAR_SHIFTS, 255, 255, 255, 0x07E0},
                      conversion_case{HIGH_RED, 255, 0, 0, 0x0000}));

// The way back shifts left by the loss and does not fill the low bits: 225 becomes 28 and returns
// as 224, and full white returns as 248, 252, 248 rather than 255.
TEST(NativeToRgb, GivesTheChannelsBackWithTheLostBitsZero) {
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    uint8_t rgb[3];
    native_to_rgb(rgb_to_native(225, 248, 200), rgb);
    EXPECT_EQ(rgb[0], 224);
    EXPECT_EQ(rgb[1], 248);
    EXPECT_EQ(rgb[2], 200);
    native_to_rgb(0xFFFF, rgb);
    EXPECT_EQ(rgb[0], 248);
    EXPECT_EQ(rgb[1], 252);
    EXPECT_EQ(rgb[2], 248);
    screen_pixel_format = NO_BLUE;
    native_to_rgb(0xFFFF, rgb);
    EXPECT_EQ(rgb[2], 0);
    screen_pixel_format = FAR_SHIFTS;
    native_to_rgb(0xFFFF, rgb);
    EXPECT_EQ(rgb[0], 0);
    EXPECT_EQ(rgb[1], 252);
}

// No format is set here, so the values hold only if RGB565 is in force once boot_video returns,
// whatever an earlier test left. Shade 1, for example, is (136, 192, 128): 17 << 11 | 48 << 5 | 16
// = 0x8E10.
TEST(DmgShades, AreTheFixedTriplesInTheScreenFormat) {
    boot_video(false);
    EXPECT_EQ(dmg_shades[0], 0xE7D9);
    EXPECT_EQ(dmg_shades[1], 0x8E10);
    EXPECT_EQ(dmg_shades[2], 0x132B);
    EXPECT_EQ(dmg_shades[3], 0x08C0);
}

// shades[i] is the shade for colour number i, held in bits 2i and 2i+1 of value.
struct register_case {
    uint8_t value;
    int shades[4];
};

class DmgPaletteDecoding : public ::testing::TestWithParam<register_case> {};

TEST_P(DmgPaletteDecoding, MapsEachColourNumberToAShade) {
    boot_video(false);
    const register_case& c = GetParam();
    io_regs[IO_BGP] = c.value;
    // Complementing the byte turns each two-bit field s into 3 - s, so a mix-up between OBP0 and
    // the other two registers shows in the unsymmetrical comparison below.
    io_regs[IO_OBP0] = static_cast<uint8_t>(~c.value);
    io_regs[IO_OBP1] = c.value;
    // The registers were stored straight into io_regs, so the decoding is called explicitly before
    // the palettes are read.
    decode_dmg_palettes();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dmg_bg_palette[i], dmg_shades[c.shades[i]]) << i;
        EXPECT_EQ(dmg_obj0_palette[i], dmg_shades[3 - c.shades[i]]) << i;
        EXPECT_EQ(dmg_obj1_palette[i], dmg_shades[c.shades[i]]) << i;
    }
}

// 0x9C is 10 01 11 00 in binary; read from the low end, colours 0 to 3 get shades 0, 3, 1, 2. That
// order is neither rising nor falling, so it also catches a reversed field order.
INSTANTIATE_TEST_SUITE_P(Registers, DmgPaletteDecoding,
                         ::testing::Values(register_case{0xE4, {0, 1, 2, 3}}, register_case{0x1B, {3, 2, 1, 0}},
                                           register_case{0x00, {0, 0, 0, 0}}, register_case{0xFF, {3, 3, 3, 3}},
                                           register_case{0x9C, {0, 3, 1, 2}}));

// Each test boots the colour model afresh, because several of them count on the start-up bytes and
// on both indexes being zero.
class CgbPalettes : public ::testing::Test {
protected:
    void SetUp() override { boot_video(true); }
    static void expect_colour(uint16_t native, int red, int green, int blue) {
        uint8_t rgb[3];
        native_to_rgb(native, rgb);
        EXPECT_EQ(rgb[0], red);
        EXPECT_EQ(rgb[1], green);
        EXPECT_EQ(rgb[2], blue);
    }
};

// As the colour model's start-up leaves them: every background colour white
// (0x7FFF), the object colours zero until written.
TEST_F(CgbPalettes, BackgroundColoursStartWhiteObjectColoursZero) {
    // A colour is two bytes, low byte first, so even bytes hold 0xFF and odd ones 0x7F; 64 bytes
    // make 8 palettes of 4 colours.
    for (unsigned byte = 0; byte < 64; ++byte) EXPECT_EQ(cgb_bg_palette_ram[byte], byte % 2 ? 0x7F : 0xFF) << byte;
    for (uint16_t colour : cgb_bg_colours) expect_colour(colour, 248, 248, 248);
    for (uint16_t colour : cgb_obj_colours) EXPECT_EQ(colour, 0);
    EXPECT_EQ(bg_palette_index, 0);
    EXPECT_EQ(bg_palette_autoinc, 0);
    // The tile shows all four colour numbers and the map's attributes cycle through palettes 0 to
    // 7, so the 20 visible columns draw all 32 background colours.
    put_tile_rows(tile_at(0), "01230123");
    for (unsigned column = 0; column < 32; ++column) put_map(0x1800, 0, column, 0, column % 8);
    io_regs[IO_LCDC] = 0x91;
    ly_counter = 0;
    render_line_dmg();
    for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(frame_buffer[x], rgb_to_native(248, 248, 248)) << x;
}

// The bytes form a 15-bit value with red in bits 0-4, green in 5-9 and blue in 10-14. 0xFF, 0x00
// is 0x00FF: red 31 gives 248, green 7 gives 56, blue 0.
struct colour_case {
    uint8_t low, high;
    int red, green, blue;
};

// CgbPalettes is already a Test, so only the parameter interface is added; TestWithParam would
// bring in a second Test base.
class CgbColourExpansion : public CgbPalettes, public ::testing::WithParamInterface<colour_case> {};

// Both bytes of a colour, written in either order, give the same colour.
TEST_P(CgbColourExpansion, ShiftsEachFiveBitChannelLeftByThree) {
    const colour_case& c = GetParam();
    // Bit 7 asks for auto-increment and 10 is the low byte of colour 5, so the two data writes
    // fill bytes 10 and 11.
    palette_index_write(PALETTE_BG, 0x80 | 10);
    palette_data_write(PALETTE_BG, c.low);
    palette_data_write(PALETTE_BG, c.high);
    expect_colour(cgb_bg_colours[5], c.red, c.green, c.blue);
    // Without bit 7 the index stays put, so it is set again for each byte. With the high byte
    // first, the colour is right only if the low byte's write also refreshes it.
    palette_index_write(PALETTE_OBJ, 11);
    palette_data_write(PALETTE_OBJ, c.high);
    palette_index_write(PALETTE_OBJ, 10);
    palette_data_write(PALETTE_OBJ, c.low);
    expect_colour(cgb_obj_colours[5], c.red, c.green, c.blue);
    // The memory keeps the bytes as written, including a set bit 15 that the colour itself
    // ignores.
    EXPECT_EQ(cgb_bg_palette_ram[10], c.low);
    EXPECT_EQ(cgb_bg_palette_ram[11], c.high);
}

INSTANTIATE_TEST_SUITE_P(Colours, CgbColourExpansion,
                         ::testing::Values(colour_case{0xFF, 0x7F, 248, 248, 248},
                                           colour_case{0xFF, 0xFF, 248, 248, 248},  // bit 15 plays no part
                                           colour_case{0xE0, 0x03, 0, 248, 0},
                                           colour_case{0xFF, 0x00, 248, 56, 0},
                                           colour_case{0x00, 0x7C, 0, 0, 248},
                                           colour_case{0x21, 0x04, 8, 8, 8}));

TEST_F(CgbPalettes, IndexWrapsWithAutoIncrementAndStaysWithout) {
    palette_index_write(PALETTE_BG, 0xBF);  // index 63, auto-increment
    EXPECT_EQ(bg_palette_index, 63);
    EXPECT_EQ(bg_palette_autoinc, 1);
    palette_data_write(PALETTE_BG, 0x7C);
    EXPECT_EQ(cgb_bg_palette_ram[63], 0x7C);
    // Bytes 0xFF and 0x7C make 0x7CFF: red 31, green 7, blue 31.
    expect_colour(cgb_bg_colours[31], 248, 56, 248);  // with the start-up low byte 0xFF
    EXPECT_EQ(bg_palette_index, 0);
    palette_index_write(PALETTE_BG, 0x40);  // bit 6 is dropped
    EXPECT_EQ(bg_palette_index, 0);
    EXPECT_EQ(bg_palette_autoinc, 0);
    // With the index fixed at 0, the second write replaces the first, and byte 1 keeps its
    // start-up 0x7F.
    palette_data_write(PALETTE_BG, 0x11);
    palette_data_write(PALETTE_BG, 0x22);
    EXPECT_EQ(cgb_bg_palette_ram[0], 0x22);
    EXPECT_EQ(cgb_bg_palette_ram[1], 0x7F);
    EXPECT_EQ(bg_palette_index, 0);
    // The object port is separate.
    EXPECT_EQ(obj_palette_index, 0);
    for (uint8_t byte : cgb_obj_palette_ram) EXPECT_EQ(byte, 0);
}

TEST_F(CgbPalettes, RegistersReachThePortsThroughTheBus) {
    // 0x82 is index 2 with auto-increment, the low byte of object colour 1; the two data writes
    // leave the index at 4.
    bus_write8(0xFF6A, 0x82);
    bus_write8(0xFF6B, 0x1F);
    bus_write8(0xFF6B, 0x00);
    expect_colour(cgb_obj_colours[1], 248, 0, 0);
    EXPECT_EQ(obj_palette_index, 4);
    // Stored behind the port's back, so the read must fetch from palette memory and cannot return
    // the last byte written.
    cgb_obj_palette_ram[4] = 0x3C;
    EXPECT_EQ(bus_read8(0xFF6B), 0x3C) << "the byte at the index";
}

// On the colour model these writes would set index 5 and store 0x1F there. The zero check also
// needs boot_video(false) to leave no colours from an earlier colour boot.
TEST(MonochromePalettes, IgnoreTheColourRegisters) {
    boot_video(false);
    bus_write8(0xFF68, 0x85);
    bus_write8(0xFF69, 0x1F);
    EXPECT_EQ(bg_palette_index, 0);
    for (uint8_t byte : cgb_bg_palette_ram) EXPECT_EQ(byte, 0);
}

}  // namespace
