// Lines cut by register writes during mode 3 (render_cut.cpp): drawn pixel
// by pixel, a cut line with nothing changed is the whole line the layers
// draw, on random scenes with sprites, window and scrolling; and a write
// changes only the pixels the LCD draws after it: a palette from the pixel
// that leaves as it lands (that one the OR of both), a tile map or a scroll
// from the next tile fetched, the window switched off at the end of its
// tile.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "memory/stores.h"
#include "video/render_tiles.h"
#include "video/video_fixture.h"

namespace {

// A write as the LCD takes it: `at` cycles into mode 3, the register
// holding `before` until then and its io_regs value from then on.
void write_during_drawing(uint8_t reg, uint8_t before, uint8_t after, int at) {
    io_regs[reg] = after;
    render_cut_write(reg, before, at);
}

struct cut_scene {
    std::mt19937 random;
    explicit cut_scene(unsigned seed) : random(seed) {}
    unsigned below(unsigned n) { return static_cast<unsigned>(random() % n); }
    uint8_t byte() { return static_cast<uint8_t>(random()); }

    void build() {
        for (unsigned at = 0; at < 0x1800; ++at) vram_store(at, below(3) == 0 ? 0 : byte());
        for (unsigned at = 0x1800; at < 0x2000; ++at) vram_store(at, byte());
        for (unsigned entry = 0; entry < 40; ++entry)
            put_sprite(entry, static_cast<uint8_t>(8 + below(160)), static_cast<uint8_t>(below(176)), byte(), byte());
        registers();
    }
    void registers() {
        io_regs[IO_LCDC] = static_cast<uint8_t>(byte() | 0x80);
        io_regs[IO_SCX] = byte();
        io_regs[IO_SCY] = byte();
        io_regs[IO_WX] = static_cast<uint8_t>(below(175));
        io_regs[IO_WY] = static_cast<uint8_t>(below(150));
        io_regs[IO_BGP] = byte();
        io_regs[IO_OBP0] = byte();
        io_regs[IO_OBP1] = byte();
    }
};

TEST(CutLines, WithNothingChangedDrawAsTheWholeLine) {
    for (unsigned seed = 1; seed <= 24; ++seed) {
        boot_video(false);
        cut_scene s(seed);
        s.build();
        for (unsigned ly = 0; ly < SCREEN_HEIGHT; ++ly) {
            if (s.below(8) == 0) s.registers();
            auto line = static_cast<uint8_t>(ly);
            uint8_t counter = window_line_counter;
            std::string whole = draw_line(line);
            uint8_t counter_after = window_line_counter;
            window_line_counter = counter;
            render_cut_write(IO_BGP, io_regs[IO_BGP], 40);
            ASSERT_EQ(draw_line(line), whole) << "seed " << seed << " line " << ly;
            ASSERT_EQ(window_line_counter, counter_after) << "seed " << seed << " line " << ly;
        }
    }
}

// Background tile 1 of colour 1 throughout, tile 2 of colour 2, tile 3 of
// colour 3; the map at 0x9800 all tile 1, at 0x9C00 all tile 2, but for its
// row 0's column 5 (tile 3) in the background map at 0x9800.
void put_plain_scene() {
    boot_video(false);
    put_tile_rows(tile_at(1), "11111111");
    put_tile_rows(tile_at(2), "22222222");
    put_tile_rows(tile_at(3), "33333333");
    for (unsigned row = 0; row < 32; ++row)
        for (unsigned column = 0; column < 32; ++column) {
            put_map(0x1800, row, column, 1);
            put_map(0x1C00, row, column, 2);
        }
    put_map(0x1800, 0, 5, 3);
    io_regs[IO_LCDC] = 0x91;  // on, tiles at 0x8000, map at 0x9800, background on
    io_regs[IO_BGP] = 0xE4;
    io_regs[IO_SCX] = io_regs[IO_SCY] = 0;
    io_regs[IO_WX] = 0xFF;
    io_regs[IO_WY] = 0;
}

struct cut_case {
    const char* name;
    void (*writes)();
    const char* expected;  // the line's first 48 pixels
};

// With no sprite, no window and SCX 0, the pixel leaving at cycle t of
// mode 3 is column t - 12; a write whose M-cycle starts at cycle `at` lands
// at at - 3.  The tiles are fetched a tile ahead: the one of columns 8k to
// 8k + 7 has its map read at cycle 8k + 4.
const cut_case CUT_CASES[] = {
    {"palette from the pixel it lands on, the OR there",
     [] { write_during_drawing(IO_BGP, 0xE4, 0x1B, 35); },  // lands at 32: column 20
     "11111111111111111111" "32222222222222222222" "00000000"},
    {"tile map from the next tile fetched",
     [] { write_during_drawing(IO_LCDC, 0x91, 0x99, 31); },  // lands at 28: tile of columns 24-31 on
     "11111111111111111111111122222222222222222222222"
     "2"},
    {"coarse scroll from the next tile fetched, fine scroll kept",
     [] { write_during_drawing(IO_SCX, 0x00, 0x10, 15); },  // lands at 12: columns 16 on from map column 4 on
     "111111111111111111111111" "33333333" "1111111111111111"},
    {"background switched off a cycle after it lands",
     [] {
         write_during_drawing(IO_LCDC, 0x91, 0x90, 25);  // lands at 22: columns 11 on
         write_during_drawing(IO_LCDC, 0x90, 0x91, 33);  // lands at 30: columns 19 on
     },
     "11111111111" "00000000" "111111111111111111111" "33333333"},
};

void PrintTo(const cut_case& c, std::ostream* out) { *out << c.name; }

class CutLine : public ::testing::TestWithParam<cut_case> {};

TEST_P(CutLine, ChangesOnlyThePixelsDrawnAfterTheWrite) {
    put_plain_scene();
    at_line(1);  // line 0 is drawn later behind the CPU than the others
    GetParam().writes();
    EXPECT_EQ(draw_line(1).substr(0, 48), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Writes, CutLine, ::testing::ValuesIn(CUT_CASES),
                         [](const ::testing::TestParamInfo<cut_case>& info) { return "case_" + std::to_string(info.index); });

// The window switched off while drawn ends with the tile in the FIFO: the
// background comes back, whole tiles, on the next tile boundary.
TEST(CutLines, WindowSwitchedOffEndsAtItsTileEdge) {
    put_plain_scene();
    io_regs[IO_LCDC] = 0xF1;  // window on, its map at 0x9C00
    io_regs[IO_WX] = 7;
    at_line(1);
    window_line_counter = 0;
    write_during_drawing(IO_LCDC, 0xF1, 0xD1, 35);  // lands at 32: the fetch of columns 24-31 sees it off
    std::string line = draw_line(1);
    EXPECT_EQ(line.substr(0, 40), repeat("2", 24) + repeat("1", 16));
    EXPECT_EQ(window_line_counter, 1);
}

}  // namespace
