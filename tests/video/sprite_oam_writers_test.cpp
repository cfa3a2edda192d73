// The renderer keeps what it works out from OAM (which entries each line
// scans, and how each is painted) for as long as OAM's change count stands,
// so every writer of OAM must move the count: a sprite moved by the CPU's
// store, by the OAM DMA or by a save-state load is drawn at its new place
// on the very next line drawn, and after a reset the sprites drawn before
// it are gone.  Each case draws the line first, so that what the renderer
// keeps is made from the old place, and none bumps the count by hand.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "memory/bus.h"
#include "memory/oam_dma.h"
#include "video/video_fixture.h"

namespace {

constexpr uint8_t LINE = 20;
constexpr uint8_t SPRITE_Y = LINE + 16 - 3;  // the line crosses the sprite's row 3
constexpr uint8_t OLD_X = 16;                // columns 8-15
constexpr uint8_t NEW_X = 48;                // columns 40-47
constexpr uint8_t DMA_PAGE = 0xC1;

// A monochrome screen with a blank background and tile 1 of shade 3 for
// the sprite.  The LCD itself is switched off through the bus, so that the
// CPU's stores reach OAM at any cycle; the renderer only reads LCDC, which
// is then set to show background and 8x8 sprites.
void set_up_screen() {
    boot_video(false);
    put_tile_rows(tile_at(1), "33333333");
    io_regs[IO_BGP] = 0xE4;
    io_regs[IO_OBP0] = 0xE4;
    bus_write8(0xFF40, 0x00);
    io_regs[IO_LCDC] = 0x93;
}

void store_sprite(uint8_t x) {
    bus_write8(0xFE00, SPRITE_Y);
    bus_write8(0xFE01, x);
    bus_write8(0xFE02, 1);
    bus_write8(0xFE03, 0);
}

// The columns of the line in shade 3.
std::string shown(uint8_t ly = LINE) {
    std::string line = draw_line(ly);
    std::string columns;
    for (size_t x = 0; x < line.size(); ++x)
        if (line[x] == '3') columns += std::to_string(x) + " ";
    return columns;
}

std::string columns_from(unsigned first) {
    std::string columns;
    for (unsigned x = first; x < first + 8; ++x) columns += std::to_string(x) + " ";
    return columns;
}

std::vector<uint8_t> saved_state;

struct writer_case {
    const char* name;
    void (*before)();  // before the first drawing, with the sprite at OLD_X
    void (*move)();
    std::string after;
};

const writer_case writer_cases[] = {
    {"CpuStore", nullptr, [] { bus_write8(0xFE01, NEW_X); }, columns_from(NEW_X - 8)},
    {"OamDma",
     [] {
         for (unsigned i = 0; i < 160; ++i) bus_write8(static_cast<uint16_t>(DMA_PAGE << 8 | i), 0);
         const uint8_t entry[4] = {SPRITE_Y, NEW_X, 1, 0};
         for (unsigned i = 0; i < 4; ++i) bus_write8(static_cast<uint16_t>(DMA_PAGE << 8 | i), entry[i]);
     },
     [] {
         bus_write8(0xFF46, DMA_PAGE);
         cpu_regs.cycle_counter += 8 + 4 * 160;  // the whole copy
         oam_dma_catch_up();
     },
     columns_from(NEW_X - 8)},
    {"SaveStateLoad",
     [] {
         store_sprite(NEW_X);
         saved_state = machine_state();
         store_sprite(OLD_X);
     },
     [] { ASSERT_EQ(state_load_bytes(saved_state.data(), saved_state.size()), nullptr); },
     columns_from(NEW_X - 8)},
    {"Reset", nullptr, set_up_screen, ""},
};

void PrintTo(const writer_case& c, std::ostream* out) { *out << c.name; }

class SpriteMovedBy : public ::testing::TestWithParam<writer_case> {};

TEST_P(SpriteMovedBy, IsDrawnAtItsNewPlace) {
    const writer_case& c = GetParam();
    set_up_screen();
    store_sprite(OLD_X);
    if (c.before) c.before();
    ASSERT_EQ(shown(), columns_from(OLD_X - 8));
    ASSERT_EQ(shown(LINE + 1), columns_from(OLD_X - 8)) << "a second line from what was kept";
    c.move();
    EXPECT_EQ(shown(), c.after);
    EXPECT_EQ(shown(LINE + 1), c.after);
}

INSTANTIATE_TEST_SUITE_P(Writers, SpriteMovedBy, ::testing::ValuesIn(writer_cases),
                         [](const ::testing::TestParamInfo<writer_case>& info) { return std::string(info.param.name); });

// A store of the byte OAM already holds changes nothing; the sprite drawn
// is the same either way, and the line after a real change shows it.
TEST(SpriteMovedByTheCpu, EachOfSeveralStoresInAFrameIsSeen) {
    set_up_screen();
    store_sprite(OLD_X);
    for (uint8_t x : {OLD_X, NEW_X, NEW_X, static_cast<uint8_t>(NEW_X + 24), OLD_X}) {
        bus_write8(0xFE01, x);
        EXPECT_EQ(shown(), columns_from(x - 8u)) << "X " << int(x);
    }
}

}  // namespace
