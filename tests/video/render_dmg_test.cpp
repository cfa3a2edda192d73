// The monochrome renderer, one line at a time, from VRAM, OAM and the
// registers set directly: tile addressing, scrolling, the window's position
// and line counter, sprites with their limit and priorities, and the order
// of the layers.  Lines are compared as text,
// one shade digit per pixel (video_fixture.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "video/palette.h"
#include "video/video_fixture.h"

namespace {

constexpr unsigned MAP_9800 = 0x1800;
constexpr unsigned MAP_9C00 = 0x1C00;

class DmgRender : public ::testing::Test {
protected:
    void SetUp() override {
        boot_video(false);
        io_regs[IO_BGP] = 0xE4;   // colour n is shade n
        io_regs[IO_OBP0] = 0xE4;
        io_regs[IO_OBP1] = 0x1B;  // colour n is shade 3 - n
    }
    // Display on, background on, tiles at 0x8000, maps at 0x9800.
    static void lcdc(uint8_t value) { io_regs[IO_LCDC] = value; }
};

// The display off shows the lightest shade whatever BGP says; LCDC bit 0
// clear turns background and window off, which shows BGP colour 0.
TEST_F(DmgRender, DisplayOffShowsTheLightestShadeAndBackgroundOffBgpColourZero) {
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_BGP] = 0x03;
    lcdc(0x00);
    EXPECT_EQ(draw_line(5), std::string(160, '0'));
    lcdc(0xB0);  // window on from column 0, background off
    io_regs[IO_WX] = 7;
    EXPECT_EQ(draw_line(5), std::string(160, '3'));
    io_regs[IO_BGP] = 0xE4;
    EXPECT_EQ(draw_line(5), std::string(160, '0'));
}

TEST_F(DmgRender, BgpIsDecodedWhenTheLineIsDrawn) {
    put_tile_rows(tile_at(0), "01230123");
    lcdc(0x91);
    io_regs[IO_BGP] = 0x1B;
    EXPECT_EQ(draw_line(0), repeat("32103210", 160));
    io_regs[IO_BGP] = 0xE4;
    EXPECT_EQ(draw_line(1), repeat("01230123", 160));
    EXPECT_EQ(line_text(0), repeat("32103210", 160));
}

// Each of the three palettes written between two lines, alone, shows from
// the next line on: background tile "01230123" under a sprite of each
// palette, its colours 1-3 at columns 8-10 (OBP0) and 24-26 (OBP1).
struct palette_write_case {
    const char* name;
    uint16_t address;
    uint8_t value;
    const char* after;  // columns 0-31 of line 1
};

class DmgPaletteWrites : public DmgRender, public ::testing::WithParamInterface<palette_write_case> {};

TEST_P(DmgPaletteWrites, TakeEffectFromTheNextLine) {
    const palette_write_case& c = GetParam();
    const std::string before = "01230123" "12330123" "01230123" "21030123";
    put_tile_rows(tile_at(0), "01230123");
    put_tile_rows(tile_at(1), "12300000");
    put_sprite(0, 16, 16, 1, 0x00);
    put_sprite(1, 16, 32, 1, 0x10);
    lcdc(0x93);
    EXPECT_EQ(draw_line(0).substr(0, 32), before);
    io_regs[c.address] = c.value;
    EXPECT_EQ(draw_line(1).substr(0, 32), c.after);
    EXPECT_EQ(line_text(0).substr(0, 32), before);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, DmgPaletteWrites,
    ::testing::Values(palette_write_case{"BGP", IO_BGP, 0x1B, "32103210" "12303210" "32103210" "21003210"},
                      palette_write_case{"OBP0", IO_OBP0, 0x1B, "01230123" "21030123" "01230123" "21030123"},
                      palette_write_case{"OBP1", IO_OBP1, 0xE4, "01230123" "12330123" "01230123" "12330123"}),
    [](const ::testing::TestParamInfo<palette_write_case>& info) { return std::string(info.param.name); });

// A new screen format gives new shades, with the palette registers as they
// were: the next line is drawn in the new shades.
TEST_F(DmgRender, NewShadesShowFromTheNextLine) {
    put_tile_rows(tile_at(0), "01230123");
    lcdc(0x91);
    draw_line(0);
    uint16_t old_shades[4];
    std::copy(dmg_shades, dmg_shades + 4, old_shades);
    screen_pixel_format = {3, 3, 3, 10, 5, 0};  // 5-5-5
    palette_compute_shades();
    ASSERT_NE(dmg_shades[0], old_shades[0]);
    EXPECT_EQ(draw_line(1), repeat("01230123", 160));
    EXPECT_EQ(frame_buffer[0], old_shades[0]);
}

struct addressing_case {
    uint8_t lcdc;
    uint8_t tile;
    unsigned offset;  // where the tile's bytes are, from 0x8000
};

class DmgTileAddressing : public DmgRender, public ::testing::WithParamInterface<addressing_case> {};

// Every other place a tile number could mean holds a different tile, so
// the line shows which one was read.
TEST_P(DmgTileAddressing, ReadsTheTileFromItsArea) {
    const addressing_case& c = GetParam();
    for (unsigned offset : {0x0000u, 0x0800u, 0x07F0u, 0x1000u, 0x17F0u}) put_tile_rows(offset, "11111111");
    put_tile_rows(c.offset, "30000002");
    put_map(MAP_9800, 0, 0, c.tile);
    lcdc(c.lcdc);
    EXPECT_EQ(draw_line(0).substr(0, 8), "30000002");
}

INSTANTIATE_TEST_SUITE_P(Cases, DmgTileAddressing,
                         ::testing::Values(addressing_case{0x81, 0x80, 0x0800},  // signed: 0x8800
                                           addressing_case{0x81, 0x7F, 0x17F0},  // signed: 0x97F0
                                           addressing_case{0x81, 0x00, 0x1000},  // signed: 0x9000
                                           addressing_case{0x91, 0x80, 0x0800},
                                           addressing_case{0x91, 0x7F, 0x07F0},
                                           addressing_case{0x91, 0x00, 0x0000}));

struct scroll_case {
    uint8_t scx, scy, ly;
    const char* start;  // the first columns of the line
};

class DmgScroll : public DmgRender, public ::testing::WithParamInterface<scroll_case> {};

// Map row 0: column 31 holds a tile whose pixel 7 is colour 3, column 0 a
// tile whose pixel 0 is colour 2, column 1 a tile of colour 1; row 0 of
// those tiles only (other rows are colour 0), and map row 1 is empty.
TEST_P(DmgScroll, WrapsAroundTheMap) {
    const scroll_case& c = GetParam();
    put_tile(tile_at(1), std::string("00000003") + std::string(56, '0'));
    put_tile(tile_at(2), std::string("20000000") + std::string(56, '0'));
    put_tile(tile_at(3), std::string("11111111") + std::string(56, '0'));
    put_map(MAP_9800, 0, 31, 1);
    put_map(MAP_9800, 0, 0, 2);
    put_map(MAP_9800, 0, 1, 3);
    lcdc(0x91);
    io_regs[IO_SCX] = c.scx;
    io_regs[IO_SCY] = c.scy;
    std::string start = c.start;
    EXPECT_EQ(draw_line(c.ly).substr(0, start.size()), start);
}

INSTANTIATE_TEST_SUITE_P(Cases, DmgScroll,
                         ::testing::Values(scroll_case{255, 0, 0, "3200000001111111"},  // map column 31, pixel 7
                                           scroll_case{255, 255, 1, "3200000001111111"},  // SCY + LY = 256: row 0
                                           scroll_case{254, 250, 6, "0320000000111111"},
                                           scroll_case{3, 0, 0, "0000011111111000"},     // map column 0, pixel 3
                                           scroll_case{0, 0, 0, "2000000011111111"},
                                           scroll_case{0, 0, 1, "0000000000000000"},     // tile row 1
                                           scroll_case{0, 7, 1, "0000000000000000"}));   // map row 1

// The window's tile: pixel 0 colour 3, pixel 7 colour 1, colour 0 between;
// the background is colour 2 everywhere.
class DmgWindow : public DmgRender {
protected:
    void SetUp() override {
        DmgRender::SetUp();
        put_tile_rows(tile_at(0), "22222222");
        put_tile_rows(tile_at(1), "30000001");
        put_tile_rows(tile_at(2), "11111111");
        for (unsigned row = 0; row < 32; ++row)
            for (unsigned column = 0; column < 32; ++column) put_map(MAP_9C00, row, column, 1);
        lcdc(0xF1);  // window on, window map 0x9C00
    }
};

// Column x shows window pixel x - (WX - 7), or the background left of it.
std::string window_line(int wx) {
    std::string line;
    for (int x = 0; x < 160; ++x) line.push_back(x < wx - 7 ? '2' : "30000001"[(x - (wx - 7)) % 8]);
    return line;
}

TEST_F(DmgWindow, StartsAtColumnWxMinusSeven) {
    io_regs[IO_WY] = 0;
    for (int wx : {0, 3, 6, 7, 8, 87, 159, 166}) {
        io_regs[IO_WX] = static_cast<uint8_t>(wx);
        EXPECT_EQ(draw_line(10), window_line(wx)) << "WX " << wx;
    }
    io_regs[IO_WX] = 0;
    EXPECT_EQ(draw_line(10)[0], '1') << "WX 0 shows window pixel 7 at column 0";
    io_regs[IO_WX] = 166;
    EXPECT_EQ(draw_line(10).substr(158), "23") << "WX 166 draws only column 159";
    for (int wx : {167, 200, 255}) {
        io_regs[IO_WX] = static_cast<uint8_t>(wx);
        EXPECT_EQ(draw_line(10), std::string(160, '2')) << "WX " << wx;
    }
}

// A frame drawn line by line from the window's line counter at 0, as the
// LCD starts every frame.
std::vector<std::string> draw_frame() {
    window_line_counter = 0;
    std::vector<std::string> lines;
    for (unsigned ly = 0; ly < 144; ++ly) lines.push_back(draw_line(static_cast<uint8_t>(ly)));
    return lines;
}

TEST_F(DmgWindow, BeginsOnLineWyWithItsFirstRow) {
    put_map(MAP_9C00, 0, 0, 2);  // window row 0..7: first tile of colour 1
    put_map(MAP_9C00, 2, 0, 2);  // window rows 16..23
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 10;
    std::vector<std::string> lines = draw_frame();
    EXPECT_EQ(lines[9], std::string(160, '2'));
    EXPECT_EQ(lines[10].substr(0, 16), "1111111130000001");
    EXPECT_EQ(lines[17].substr(0, 16), "1111111130000001");
    EXPECT_EQ(lines[18].substr(0, 16), "3000000130000001");
    EXPECT_EQ(lines[26].substr(0, 16), "1111111130000001");
    io_regs[IO_WY] = 144;
    lines = draw_frame();
    for (unsigned ly = 0; ly < 144; ++ly) ASSERT_EQ(lines[ly], std::string(160, '2')) << "line " << ly;
}

struct hidden_window_case {
    const char* name;
    void (*hide)();  // what hides the window on lines 20-29
    void (*show)();
};

void PrintTo(const hidden_window_case& c, std::ostream* out) { *out << c.name; }

class DmgWindowHidden : public DmgWindow, public ::testing::WithParamInterface<hidden_window_case> {};

// The window's row is its own line counter, which counts only the lines it
// was shown on: hidden on lines 20-29, it goes on from row 10 on line 30,
// not from LY - WY = 30.  Window map row r has tile 2 (colour 1) in column
// r % 4 only.
TEST_P(DmgWindowHidden, ContinuesWhereItLeftOff) {
    const hidden_window_case& c = GetParam();
    for (unsigned row = 0; row < 32; ++row) put_map(MAP_9C00, row, row % 4, 2);
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 0;
    window_line_counter = 0;
    for (unsigned ly = 0; ly < 60; ++ly) {
        if (ly == 20) c.hide();
        if (ly == 30) c.show();
        std::string line = draw_line(static_cast<uint8_t>(ly));
        if (ly >= 20 && ly < 30) {
            ASSERT_EQ(line, std::string(160, '2')) << "line " << ly;
            continue;
        }
        unsigned row = ly < 20 ? ly : ly - 10;
        unsigned marked = (row / 8) % 4;
        for (unsigned column = 0; column < 4; ++column)
            ASSERT_EQ(line.substr(8 * column, 8), column == marked ? "11111111" : "30000001")
                << "line " << ly << " tile " << column;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DmgWindowHidden,
    ::testing::Values(hidden_window_case{"wx_off_screen", [] { io_regs[IO_WX] = 170; }, [] { io_regs[IO_WX] = 7; }},
                      hidden_window_case{"window_bit_clear", [] { io_regs[IO_LCDC] &= 0xDF; },
                                         [] { io_regs[IO_LCDC] |= 0x20; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The LCD starts the window's counter again at each frame.
TEST_F(DmgWindow, CounterStartsAgainAtEachFrame) {
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 0;
    window_line_counter = 77;
    for (unsigned line = 0; line < 154; ++line) lcd_line_alone();  // line 0 after reset, then the frame
    lcd_line_begin();
    EXPECT_EQ(ly_counter, 0);
    EXPECT_EQ(window_line_counter, 0);
    cpu_regs.cycle_counter = lcd_boundary();
    lcd_boundary_reached();
    cpu_regs.cycle_counter = lcd_boundary();
    lcd_boundary_reached();  // mode 0: draws line 0 with window row 0
    EXPECT_EQ(window_line_counter, 1);
}

TEST_F(DmgWindow, IsHiddenWithTheBackgroundAndUsesItsMapAndTileArea) {
    io_regs[IO_WX] = 87;
    io_regs[IO_WY] = 0;
    lcdc(0xF0);  // background off: the window is off too
    EXPECT_EQ(draw_line(0), std::string(160, '0'));
    // Window map 0x9800 with signed tile numbers: tile 0 is at 0x9000 and
    // tile 6 at 0x9060.  The background shows map row 9, the window (on its
    // ninth line) row 1.
    put_tile_rows(0x1000, "12121212");
    put_tile_rows(0x1060, "33333333");
    put_tile_rows(tile_at(6), "11111111");
    put_map(MAP_9800, 1, 0, 6);
    io_regs[IO_SCY] = 64;
    lcdc(0xA1);
    window_line_counter = 8;
    EXPECT_EQ(draw_line(8), repeat("12121212", 80) + "33333333" + repeat("12121212", 72));
}

TEST_F(DmgWindow, ColourZeroIsPaintedOverTheBackground) {
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 0;
    put_tile_rows(tile_at(1), "00000000");
    EXPECT_EQ(draw_line(3), std::string(160, '0'));
}

// A sprite row that reads differently mirrored.
const std::string SPRITE_ROW = "12300331";

class DmgSprites : public DmgRender {
protected:
    void SetUp() override {
        DmgRender::SetUp();
        put_tile_rows(tile_at(1), SPRITE_ROW);
        lcdc(0x93);  // sprites on, background tile 0 of colour 0
    }
};

constexpr int NOWHERE = -99;

struct position_case {
    uint8_t y, x, ly;
    int column;  // the screen column of the sprite's left column (left of 0 for one cut by the edge), or NOWHERE
};

class DmgSpritePosition : public DmgSprites, public ::testing::WithParamInterface<position_case> {};

TEST_P(DmgSpritePosition, IsPlacedAtYMinus16AndXMinus8) {
    const position_case& c = GetParam();
    put_sprite(0, c.y, c.x, 1);
    std::string expected(160, '0');
    for (int p = 0; c.column != NOWHERE && p < 8; ++p)
        if (c.column + p >= 0 && c.column + p < 160) expected[c.column + p] = SPRITE_ROW[p];
    EXPECT_EQ(draw_line(c.ly), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DmgSpritePosition,
    ::testing::Values(position_case{16, 8, 0, 0},      // top row on line 0
                      position_case{16, 8, 7, 0},      // last row
                      position_case{16, 8, 8, NOWHERE},  // below it
                      position_case{15, 8, 0, 0},        // Y < 16: the rows that are on screen
                      position_case{10, 8, 1, 0},
                      position_case{9, 8, 0, 0},         // only its last row, on line 0
                      position_case{9, 8, 1, NOWHERE},
                      position_case{8, 60, 0, NOWHERE},  // wholly above
                      position_case{0, 8, 0, NOWHERE},
                      position_case{7 + 16, 8, 7, 0},
                      position_case{16, 7, 0, -1},       // X < 8: the columns that are on screen
                      position_case{16, 1, 0, -7},       // only its right column
                      position_case{16, 0, 0, NOWHERE},
                      position_case{16, 167, 0, 159},    // only its left column
                      position_case{16, 168, 0, NOWHERE},
                      position_case{159, 50, 143, 42},
                      position_case{160, 50, 143, NOWHERE}));

TEST_F(DmgSprites, ColourZeroIsTransparentAndAttributesFlipAndPickThePalette) {
    put_tile_rows(tile_at(0), "22222222");
    put_sprite(0, 16, 8, 1, 0x00);
    put_sprite(1, 16, 24, 1, 0x20);  // X flip
    put_sprite(2, 16, 40, 1, 0x10);  // OBP1: shade 3 - colour
    put_sprite(3, 16, 56, 1, 0x0F);  // bits 3-0 mean nothing here
    EXPECT_EQ(draw_line(0).substr(0, 64), "12322331" "22222222" "13322321" "22222222"
                                          "21022002" "22222222" "12322331" "22222222");
}

TEST_F(DmgSprites, TallSpritesTakeTwoTilesAndFlipAcrossBoth) {
    // Row r of tile 2 reads colour 1, then r in binary (1 for a set bit),
    // then colour 0; tile 3 the same with colour 3.
    for (unsigned tile : {2u, 3u}) {
        std::string rows;
        for (int r = 0; r < 8; ++r) {
            char mark = tile == 2 ? '1' : '3';
            rows += std::string(1, mark) + ((r & 4) ? mark : '0') + ((r & 2) ? mark : '0') + ((r & 1) ? mark : '0') + "0000";
        }
        put_tile(tile_at(tile), rows);
    }
    lcdc(0x97);  // 8x16 sprites
    put_sprite(0, 16, 8, 0x03);
    EXPECT_EQ(draw_line(0).substr(0, 8), "10000000");   // tile 2, row 0
    EXPECT_EQ(draw_line(7).substr(0, 8), "11110000");   // tile 2, row 7
    EXPECT_EQ(draw_line(8).substr(0, 8), "30000000");   // tile 3, row 0
    EXPECT_EQ(draw_line(13).substr(0, 8), "33030000");  // tile 3, row 5
    EXPECT_EQ(draw_line(16).substr(0, 8), "00000000");
    oam[3] = 0x40;  // Y flip over the 16 rows
    oam_changed();
    EXPECT_EQ(draw_line(0).substr(0, 8), "33330000");   // tile 3, row 7
    EXPECT_EQ(draw_line(8).substr(0, 8), "11110000");   // tile 2, row 7
    EXPECT_EQ(draw_line(15).substr(0, 8), "10000000");  // tile 2, row 0
    oam[3] = 0x00;
    oam_changed();
    lcdc(0x93);  // 8x8 again: tile 3 itself
    EXPECT_EQ(draw_line(0).substr(0, 8), "30000000");
    EXPECT_EQ(draw_line(8).substr(0, 8), "00000000");
}

// A tall sprite above the top edge shows its lower rows from line 0: Y = 3
// puts row 13 there; cut by the left edge (X = 5) it shows its columns 3-7.
TEST_F(DmgSprites, TallSpritesCutByTheTopAndLeftEdges) {
    put_tile(tile_at(2), std::string(64, '1'));
    std::string rows;
    for (int r = 0; r < 8; ++r) rows += std::to_string(r % 4) + "2302312";
    put_tile(tile_at(3), rows);
    lcdc(0x97);
    put_sprite(0, 3, 8, 0x02);
    EXPECT_EQ(draw_line(0).substr(0, 8), "12302312");  // tile 3, row 5
    EXPECT_EQ(draw_line(2).substr(0, 8), "32302312");  // row 7
    EXPECT_EQ(draw_line(3), std::string(160, '0'));
    put_sprite(0, 16, 5, 0x02);
    EXPECT_EQ(draw_line(4).substr(0, 8), "11111000");
    EXPECT_EQ(draw_line(9).substr(0, 8), "02312000");  // tile 3, row 1, columns 3-7
}

struct overlap_case {
    uint8_t x2, x5;     // X of entries 2 (SPRITE_ROW) and 5 ("22000000")
    const char* shown;  // columns 0..9
};

class DmgSpriteOverlap : public DmgSprites, public ::testing::WithParamInterface<overlap_case> {};

// The smaller X is drawn over the other, whatever the OAM order; at equal
// X the lower OAM index.
TEST_P(DmgSpriteOverlap, SmallerXThenLowerIndexIsOnTop) {
    const overlap_case& c = GetParam();
    put_tile_rows(tile_at(2), "22000000");
    put_sprite(2, 16, c.x2, 1);
    put_sprite(5, 16, c.x5, 2);
    EXPECT_EQ(draw_line(0).substr(0, 10), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, DmgSpriteOverlap,
                         ::testing::Values(overlap_case{8, 10, "1232033100"},   // entry 2 left: on top
                                           overlap_case{10, 8, "2212300331"},   // entry 5 left: on top
                                           overlap_case{8, 8, "1230033100"}));  // same X: entry 2

// The first ten entries whose rows cross the line are drawn, in OAM order
// and wherever their X: an entry off screen to the right still counts.
// Entries on other lines do not.
TEST_F(DmgSprites, AtMostTenOnALine) {
    put_sprite(0, 40, 8, 1);  // lines 24-31 only
    for (unsigned entry = 1; entry <= 12; ++entry) put_sprite(entry, 16, static_cast<uint8_t>(8 * entry), 1);
    std::string line = draw_line(0);
    for (unsigned entry = 1; entry <= 12; ++entry)
        EXPECT_EQ(line.substr(8 * (entry - 1), 8), entry <= 10 ? SPRITE_ROW : "00000000") << "entry " << entry;
    put_sprite(3, 16, 200, 1);  // off screen, yet one of the ten
    line = draw_line(0);
    EXPECT_EQ(line.substr(16, 8), "00000000");
    EXPECT_EQ(line.substr(8 * 10, 8), "00000000") << "entry 11 is still the eleventh";
    EXPECT_EQ(line.substr(8 * 9, 8), SPRITE_ROW) << "entry 10";
}

// Where a sprite behind the background is over one in front (here by OAM
// index at the same X), its pixels hide the front one's: they show over
// background colour 0 and are covered by colours 1-3.
TEST_F(DmgSprites, OneBehindTheBackgroundHidesOneInFrontUnderIt) {
    put_tile_rows(tile_at(1), "11110000");
    put_tile_rows(tile_at(2), "33333333");
    put_tile_rows(tile_at(3), "22222222");
    put_map(MAP_9800, 0, 1, 3);
    put_sprite(0, 16, 8, 1, 0x80);  // behind: left half of colour 1
    put_sprite(1, 16, 8, 2);        // in front, all colour 3
    put_sprite(2, 16, 16, 1, 0x80);
    put_sprite(3, 16, 16, 2);
    std::string line = draw_line(0);
    EXPECT_EQ(line.substr(0, 8), "11113333");
    EXPECT_EQ(line.substr(8, 8), "22223333");
}

TEST_F(DmgSprites, AlwaysUseTheUnsignedTileArea) {
    lcdc(0x83);  // background tiles signed; background map entry 0 is tile 0 at 0x9000
    put_tile_rows(0x1000 + 16, "33333333");  // tile 1 of the signed area
    put_sprite(0, 16, 8, 1);
    EXPECT_EQ(draw_line(0).substr(0, 8), SPRITE_ROW);
}

TEST_F(DmgSprites, SpritesOffDrawNone) {
    put_sprite(0, 16, 8, 1);
    lcdc(0x91);
    EXPECT_EQ(draw_line(0), std::string(160, '0'));
}

// Background: tile 0 all colour 0 except where the map holds tile 3, whose
// row is "00002222".  A behind-background sprite shows only on colour 0.
TEST_F(DmgSprites, BehindTheBackgroundShowsOnlyThroughColourZero) {
    put_tile_rows(tile_at(3), "00002222");
    put_map(MAP_9800, 0, 1, 3);
    put_map(MAP_9800, 0, 10, 3);
    put_tile_rows(tile_at(1), "11111111");
    put_sprite(0, 16, 8 + 8, 1, 0x80);   // over map column 1
    put_sprite(1, 16, 8 + 40, 1, 0x80);  // over plain colour 0
    std::string line = draw_line(0);
    EXPECT_EQ(line.substr(0, 8), "00000000");
    EXPECT_EQ(line.substr(8, 8), "11112222");
    EXPECT_EQ(line.substr(40, 8), "11111111");
    EXPECT_EQ(line.substr(80, 8), "00002222");  // the background elsewhere is whole
    // The window is the same layer: the sprite shows through its colour 0
    // too and hides under its colours 1-3.
    put_tile_rows(tile_at(5), "33000000");
    for (unsigned column = 0; column < 32; ++column) put_map(MAP_9C00, 0, column, 5);
    io_regs[IO_WX] = 7 + 44;
    io_regs[IO_WY] = 0;
    lcdc(0xF3);
    line = draw_line(0);
    EXPECT_EQ(line.substr(8, 8), "11112222");
    EXPECT_EQ(line.substr(40, 8), "11113311");
    // With the background off it shows everywhere.
    lcdc(0x92);
    EXPECT_EQ(draw_line(0).substr(8, 8), "11111111");
}

TEST_F(DmgSprites, InFrontOfTheWindowAndTheBackground) {
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_WX] = 7;
    io_regs[IO_WY] = 0;
    lcdc(0xF3);
    put_sprite(0, 16, 8, 1);
    EXPECT_EQ(draw_line(0).substr(0, 8), "12333331");
}

}  // namespace
