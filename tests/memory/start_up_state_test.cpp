// The register file as the console's start-up program leaves it, read by a
// game that starts without setting them: in both modes, and the picture of
// a game that never writes BGP.
#include <gtest/gtest.h>

#include "memory/bus.h"
#include "memory/stores.h"
#include "video/video_fixture.h"

namespace {

struct start_read {
    uint16_t address;
    uint8_t monochrome, colour;
};

const start_read start_reads[] = {
    {0xFF00, 0xCF, 0xCF},  // JOYP: both rows selected, nothing held
    {0xFF02, 0x7E, 0x7F},  // SC
    {0xFF04, 0xAB, 0x00},  // DIV
    {0xFF07, 0xF8, 0xF8},  // TAC: the timer stopped
    {0xFF0F, 0xE1, 0xE1},  // IF: VBlank requested
    {0xFF10, 0x80, 0x80},  {0xFF12, 0xF3, 0xF3}, {0xFF1A, 0x7F, 0x7F},  // sound
    {0xFF24, 0x77, 0x77},  {0xFF25, 0xF3, 0xF3}, {0xFF26, 0xF1, 0xF1},
    {0xFF40, 0x91, 0x91},  // LCDC
    {0xFF41, 0x85, 0x85},  // STAT: VBlank, LY = LYC
    {0xFF46, 0xFF, 0x00},  // DMA
    {0xFF47, 0xFC, 0xFC},  // BGP
    {0xFF4D, 0xFF, 0x7E},  // KEY1: normal speed
    {0xFF4F, 0xFF, 0xFE},  // VBK: bank 0
    {0xFF70, 0xFF, 0xF8},  // SVBK: bank 1
    {0xFFFF, 0x00, 0x00},  // IE
};

TEST(StartUpState, RegistersReadWhatTheStartUpProgramLeaves) {
    for (bool colour : {false, true}) {
        boot_video(colour);
        for (const start_read& r : start_reads)
            EXPECT_EQ(bus_read8(r.address), colour ? r.colour : r.monochrome)
                << (colour ? "colour " : "monochrome ") << std::hex << r.address;
    }
}

// BGP 0xFC shows colour 0 as the lightest shade and 1-3 as the darkest: a
// picture drawn in colours 1-3 appears without a palette write.
TEST(StartUpState, GameThatNeverWritesBgpShowsItsPicture) {
    boot_video();
    put_tile_rows(tile_at(0), "01230123");
    EXPECT_EQ(draw_line(0), repeat("0333", 160));
}

}  // namespace
