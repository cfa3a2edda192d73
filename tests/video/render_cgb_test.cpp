// The colour renderer: tile attributes (palette, bank, flips), colour 0 of
// each tile's own palette, the priorities of sprites, background and window
// with LCDC bit 0 set and clear, sprite overlaps, and the window's
// position.  Lines read back as letters,
// one per palette entry (video_fixture.h): bg(p, c) and obj(p, c).
#include <gtest/gtest.h>

#include "video/palette.h"
#include "video/video_fixture.h"

namespace {

constexpr unsigned MAP_9800 = 0x1800;
constexpr unsigned MAP_9C00 = 0x1C00;

// Colour numbers as background palette p shows them, colour 0 included.
std::string bg_text(const std::string& colours, unsigned palette) {
    std::string text;
    for (char c : colours) text.push_back(bg(palette, static_cast<unsigned>(c - '0')));
    return text;
}

class CgbRender : public ::testing::Test {
protected:
    void SetUp() override { boot_colour_video(); }
    static void lcdc(uint8_t value) { io_regs[IO_LCDC] = value; }
};

TEST_F(CgbRender, DisplayOffShowsWhite) {
    put_tile_rows(tile_at(0), "33333333");
    lcdc(0x00);
    draw_line(0);
    for (int x = 0; x < SCREEN_WIDTH; ++x) ASSERT_EQ(frame_buffer[x], rgb_to_native(248, 248, 248)) << "column " << x;
}

// Tiles of palettes 3, 5, 3, 5 ... (palette 0 nowhere): colour 0 is colour 0
// of the tile's own palette, with the map scrolled by part of a tile and a
// window of palette 6 from column 100, also with a sprite behind the
// background, of colour 0 throughout, on the line (so that the line is
// cleared before anything is painted).
TEST_F(CgbRender, ColourZeroIsThatOfTheTilesOwnPalette) {
    put_tile_rows(tile_at(0), "02020202");
    for (unsigned column = 0; column < 32; ++column) {
        put_map(MAP_9800, 0, column, 0, column % 2 ? 0x05 : 0x03);
        put_map(MAP_9C00, 0, column, 0, 0x06);
    }
    io_regs[IO_SCX] = 4;
    io_regs[IO_WX] = 107;
    for (uint8_t value : {0xF1, 0xF3}) {
        lcdc(value);
        put_sprite(0, 16, 50, 5, 0x80);
        window_line_counter = 0;
        std::string expected;
        for (int x = 0; x < 100; ++x) expected += bg_text(std::string(1, "02020202"[(x + 4) % 8]), ((x + 4) / 8) % 2 ? 5 : 3);
        for (int x = 100; x < 160; ++x) expected += bg_text(std::string(1, "02020202"[(x - 100) % 8]), 6);
        EXPECT_EQ(draw_line(0), expected) << "LCDC " << int(value);
    }
}

struct attribute_case {
    uint8_t attributes;
    uint8_t ly;
    const char* colours;  // the first eight pixels' colour numbers
};

class CgbAttributes : public CgbRender, public ::testing::WithParamInterface<attribute_case> {};

// Tile 1 in bank 0 has row 0 "12300000" and row 7 "00000003"; in bank 1
// row 0 is "22222222" and row 3 "01010101".
TEST_P(CgbAttributes, ChoosePaletteBankAndFlips) {
    const attribute_case& c = GetParam();
    put_tile(tile_at(1), "12300000" + std::string(48, '0') + "00000003");
    put_tile(tile_at(1), "22222222" + std::string(16, '0') + "01010101" + std::string(32, '0'), 1);
    put_map(MAP_9800, 0, 0, 1, c.attributes);
    lcdc(0x91);
    EXPECT_EQ(draw_line(c.ly).substr(0, 8), bg_text(c.colours, c.attributes & 7));
}

INSTANTIATE_TEST_SUITE_P(Cases, CgbAttributes,
                         ::testing::Values(attribute_case{0x00, 0, "12300000"},
                                           attribute_case{0x05, 0, "12300000"},  // palette 5
                                           attribute_case{0x20, 0, "00000321"},  // X flip
                                           attribute_case{0x40, 0, "00000003"},  // Y flip: row 7
                                           attribute_case{0x60, 0, "30000000"},  // both
                                           attribute_case{0x40, 7, "12300000"},
                                           attribute_case{0x08, 0, "22222222"},  // bank 1
                                           attribute_case{0x4F, 4, "01010101"},  // bank 1, row 7 - 4
                                           attribute_case{0x17, 0, "12300000"}));  // bit 4 ignored

TEST_F(CgbRender, SignedTileNumbersAddressTheChosenBank) {
    put_tile_rows(0x0800, "11111111", 1);  // tile 0x80 at 0x8800 of bank 1
    put_tile_rows(0x0800, "33333333", 0);
    put_tile_rows(0x1000, "22222222", 1);  // tile 0 at 0x9000 of bank 1
    put_map(MAP_9800, 0, 0, 0x80, 0x08);
    put_map(MAP_9800, 0, 1, 0x00, 0x08);
    lcdc(0x81);
    EXPECT_EQ(draw_line(0).substr(0, 16), bg_text("1111111122222222", 0));
}

struct priority_case {
    bool window;  // the tile is a window tile (from column 0), not a background one
    uint8_t lcdc;
    uint8_t tile_attributes;
    uint8_t sprite_attributes;
    const char* top;  // 's' for the sprite's pixel, else the tile's colour
};

class CgbPriority : public CgbRender, public ::testing::WithParamInterface<priority_case> {};

// A tile "00001111" of palette 1 under a sprite "22222222" (object palette
// 0): who shows depends on the tile's bit 7, the sprite's bit 7 and LCDC
// bit 0, the same for background and window tiles.  Colour 0 is the tile's
// own and never covers a sprite.
TEST_P(CgbPriority, DecidesBetweenSpriteAndTile) {
    const priority_case& c = GetParam();
    put_tile_rows(tile_at(1), "00001111");
    put_tile_rows(tile_at(2), "22222222");
    put_map(c.window ? MAP_9C00 : MAP_9800, 0, 0, 1, static_cast<uint8_t>(c.tile_attributes | 0x01));
    put_sprite(0, 16, 8, 2, c.sprite_attributes);
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 0;
    lcdc(static_cast<uint8_t>(c.lcdc | (c.window ? 0x60 : 0x00)));
    std::string expected;
    for (const char* p = c.top; *p; ++p) expected.push_back(*p == 's' ? obj(0, 2) : bg_text(std::string(1, *p), 1)[0]);
    EXPECT_EQ(draw_line(0).substr(0, 8), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CgbPriority,
    ::testing::Values(priority_case{false, 0x92, 0x80, 0x80, "ssssssss"},  // LCDC bit 0 clear: sprites on top
                      priority_case{false, 0x92, 0x00, 0x80, "ssssssss"},
                      priority_case{false, 0x93, 0x80, 0x00, "ssss1111"},  // the tile's colours 1-3 cover
                      priority_case{false, 0x93, 0x80, 0x80, "ssss1111"},
                      priority_case{false, 0x93, 0x00, 0x80, "ssss1111"},  // behind: only on colour 0
                      priority_case{false, 0x93, 0x00, 0x00, "ssssssss"},
                      priority_case{true, 0x92, 0x80, 0x80, "ssssssss"},
                      priority_case{true, 0x93, 0x80, 0x00, "ssss1111"},
                      priority_case{true, 0x93, 0x80, 0x80, "ssss1111"},
                      priority_case{true, 0x93, 0x00, 0x80, "ssss1111"},
                      priority_case{true, 0x93, 0x00, 0x00, "ssssssss"}));

// In the window's columns only the window is drawn: background tiles with
// bit 7 set do not paint over it, and its colour 0 is its own palette's.
TEST_F(CgbRender, InTheWindowsColumnsOnlyTheWindowIsDrawn) {
    put_tile_rows(tile_at(1), "00001111");
    put_tile_rows(tile_at(2), "00220022");
    io_regs[IO_SCY] = 16;  // line 0 shows background map row 2
    for (unsigned column = 0; column < 32; ++column) {
        put_map(MAP_9800, 2, column, 1, 0x80);
        put_map(MAP_9C00, 0, column, 2, 0x01);
    }
    io_regs[IO_WX] = 7 + 40;
    io_regs[IO_WY] = 0;
    for (uint8_t value : {0xF1, 0xF3}) {
        lcdc(value);
        window_line_counter = 0;
        std::string expected = repeat(bg_text("00001111", 0), 40) + repeat(bg_text("00220022", 1), 120);
        EXPECT_EQ(draw_line(0), expected) << "LCDC " << int(value);
    }
}

// Where sprites overlap, the lower OAM index is on top, whatever X.
TEST_F(CgbRender, LowerOamIndexIsOnTopOfOverlappingSprites) {
    put_tile_rows(tile_at(1), "11111111");
    put_tile_rows(tile_at(2), "22000022");
    put_sprite(2, 16, 12, 1, 0x01);
    put_sprite(5, 16, 8, 2, 0x02);
    lcdc(0x83);
    std::string shown = draw_line(0).substr(0, 12);
    EXPECT_EQ(shown, std::string(2, obj(2, 2)) + std::string(2, bg(0, 0)) + std::string(8, obj(1, 1)));
}

// A sprite behind the background that is over one in front (the lower
// OAM index) hides the front one's pixels under its own: they show over the
// tile's colour 0 and the tile covers them with colours 1-3.
TEST_F(CgbRender, ABehindSpriteOverAFrontOneHidesItUnderIt) {
    put_tile_rows(tile_at(1), "11110000");
    put_tile_rows(tile_at(2), "33333333");
    put_tile_rows(tile_at(3), "22222222");
    put_map(MAP_9800, 0, 1, 3, 0x00);
    put_sprite(0, 16, 8, 1, 0x81);  // behind, object palette 1
    put_sprite(1, 16, 8, 2, 0x02);  // in front, object palette 2
    put_sprite(2, 16, 16, 1, 0x81);
    put_sprite(3, 16, 16, 2, 0x02);
    lcdc(0x93);
    EXPECT_EQ(draw_line(0).substr(0, 16), std::string(4, obj(1, 1)) + std::string(4, obj(2, 3)) +
                                              std::string(4, bg(0, 2)) + std::string(4, obj(2, 3)));
}

// Window tile "30000001" in palette 2 over a background of colour 2.
TEST_F(CgbRender, WindowStartsAtColumnWxMinusSeven) {
    put_tile_rows(tile_at(0), "22222222");
    put_tile_rows(tile_at(1), "30000001");
    for (unsigned column = 0; column < 32; ++column) put_map(MAP_9C00, 0, column, 1, 0x02);
    io_regs[IO_WY] = 0;
    lcdc(0xF1);
    std::string pattern = bg_text("30000001", 2);
    for (int wx : {0, 3, 7, 100, 166, 167}) {
        io_regs[IO_WX] = static_cast<uint8_t>(wx);
        std::string expected;
        for (int x = 0; x < 160; ++x) expected.push_back(x < wx - 7 || wx > 166 ? bg(0, 2) : pattern[(x - (wx - 7)) % 8]);
        EXPECT_EQ(draw_line(0), expected) << "WX " << wx;
    }
    io_regs[IO_WX] = 3;
    EXPECT_EQ(draw_line(0)[0], pattern[4]) << "WX 3 shows window pixel 4 at column 0";
}

TEST_F(CgbRender, SpritesTakeBankAndPaletteFromTheirAttributes) {
    put_tile_rows(tile_at(1), "11111111", 0);
    put_tile_rows(tile_at(1), "33333333", 1);
    put_sprite(0, 16, 8, 1, 0x0B);   // bank 1, palette 3
    put_sprite(1, 16, 16, 1, 0x13);  // bit 4 means nothing: bank 0, palette 3
    put_sprite(2, 16, 24, 1, 0x07);
    lcdc(0x83);  // background tiles signed: sprites still read 0x8000
    EXPECT_EQ(draw_line(0).substr(0, 32),
              std::string(8, obj(3, 3)) + std::string(8, obj(3, 1)) + std::string(8, obj(7, 1)) +
                  std::string(8, bg(0, 0)));
}

}  // namespace
