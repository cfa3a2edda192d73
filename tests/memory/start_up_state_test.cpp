// The register file as the console's start-up program leaves it, read by a
// game that starts without setting them: in both modes, and the picture of
// a game that never writes BGP.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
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

// VRAM bytes (offsets from 0x8000) after a monochrome start with logo bytes
// 0xC3 0x5A first and 0x81 last: each nibble's bits doubled into a row byte,
// written to two rows, in bit plane 0 (the even bytes) only.
struct vram_byte {
    unsigned offset;
    uint8_t value;
};
const vram_byte start_up_vram[] = {
    {0x0000, 0x00}, {0x000E, 0x00},                   // tile 0 stays empty
    {0x0010, 0xF0}, {0x0012, 0xF0}, {0x0014, 0x0F},   // tile 1 from 0xC3: 1100, 0011
    {0x0016, 0x0F}, {0x0018, 0x33}, {0x001A, 0x33},   // then 0x5A: 0101, 1010
    {0x001C, 0xCC}, {0x001E, 0xCC},
    {0x0011, 0x00}, {0x0013, 0x00}, {0x001F, 0x00},   // plane 1 stays 0
    {0x0188, 0xC0}, {0x018A, 0xC0}, {0x018C, 0x03}, {0x018E, 0x03},  // tile 24 ends with 0x81
    {0x0190, 0x3C}, {0x0192, 0x42}, {0x0194, 0xB9}, {0x0196, 0xA5},  // tile 25: the sign
    {0x0198, 0xB9}, {0x019A, 0xA5}, {0x019C, 0x42}, {0x019E, 0x3C},
    {0x0191, 0x00}, {0x01A0, 0x00},
    {0x1903, 0x00}, {0x1904, 1}, {0x190F, 12}, {0x1910, 25}, {0x1911, 0x00},  // the map rows
    {0x1923, 0x00}, {0x1924, 13}, {0x192F, 24}, {0x1930, 0x00},
};

TEST(StartUpState, MonochromeVramHoldsTheHeadersLogoAndTheTrademarkSign) {
    std::vector<uint8_t> image = make_image();
    for (unsigned i = 0; i < 48; ++i) image[0x104 + i] = static_cast<uint8_t>(0x11 * (i % 15 + 1));
    image[0x104] = 0xC3;
    image[0x105] = 0x5A;
    image[0x133] = 0x81;
    boot_image(image);
    for (const vram_byte& b : start_up_vram) EXPECT_EQ(vram[b.offset], b.value) << std::hex << "0x" << 0x8000 + b.offset;
}

TEST(StartUpState, ColourVramStartsEmpty) {
    std::vector<uint8_t> image = make_image(0x8000, 0x00, true);
    for (unsigned i = 0; i < 48; ++i) image[0x104 + i] = 0xFF;
    boot_image(image);
    EXPECT_EQ(std::count(vram, vram + sizeof vram, 0), static_cast<long>(sizeof vram));
}

}  // namespace
