// The high page through the bus: what each address of 0xFE00-0xFFFF reads
// back after a write, in both modes; JOYP; the echo of work RAM; the VRAM
// and work RAM banks; the colour palette registers.
#include <gtest/gtest.h>

#include <cstring>

#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "video/palette.h"

namespace {

// The bytes a high-page write may store into.
struct high_stores {
    uint8_t oam[160];
    uint8_t io_regs[80];
    uint8_t hram[127];
    uint8_t ie;

    static high_stores now() {
        high_stores s;
        std::memcpy(s.oam, ::oam, sizeof s.oam);
        std::memcpy(s.io_regs, ::io_regs, sizeof s.io_regs);
        std::memcpy(s.hram, ::hram, sizeof s.hram);
        s.ie = ie_register;
        return s;
    }
    // The byte that backs address, or null where nothing is kept.
    uint8_t* backing(uint16_t address) {
        if (address >= 0xFE00 && address < 0xFEA0) return &oam[address - 0xFE00];
        if (address >= 0xFF00 && address < 0xFF50) return &io_regs[address - 0xFF00];
        if (address >= 0xFF80 && address < 0xFFFF) return &hram[address - 0xFF80];
        if (address == 0xFFFF) return &ie;
        return nullptr;
    }
    bool operator==(const high_stores& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};

struct register_case {
    uint16_t address;
    uint8_t value;
    uint8_t read_monochrome;  // what a read gives right after the write
    uint8_t read_colour;
    bool kept;                // whether the written byte is stored
};

// Unused bits read 1: IF's upper three, TAC's upper five, SC's bits 6-1
// (6-2 on the colour model, whose bit 1 is the clock speed); JOYP's upper
// two, and its lines with no row selected; NR52's bits 6-4 (its bits 3-0
// are the channels' flags, channel 1 left on by the start-up chime); every
// bit of the registers that do not exist (0xFF03, 0xFF08-0xFF0E, 0xFF27);
// the sound registers' write-only lengths and frequencies, and all of
// their control registers but the length enable.  The colour registers past the LCD's read back on
// the colour model only: KEY1 (0x7E with the written switch bit), VBK
// (0xFE with the bank), the palette ports (bit 6 of an index reads 1, data
// written without auto-increment reads back at the index), SVBK (0xF8 with
// the bank bits).  STAT and LY, whose bits the LCD owns, have a test of
// their own, as has HDMA5, whose write starts a VRAM DMA copy (dma_test.cpp);
// LCDC is written with the display on, since turning it off stops the LCD.
const register_case register_table[] = {
    {0xFE00, 0x12, 0x12, 0x12, true},  {0xFE9F, 0x34, 0x34, 0x34, true},  {0xFEA0, 0x56, 0xFF, 0xFF, false},
    {0xFEFF, 0x56, 0xFF, 0xFF, false}, {0xFF00, 0x30, 0xFF, 0xFF, true},  {0xFF01, 0x5A, 0x5A, 0x5A, true},
    {0xFF02, 0x81, 0xFF, 0xFD, true},  {0xFF02, 0x00, 0x7E, 0x7C, true},  {0xFF03, 0x77, 0xFF, 0xFF, true},
    {0xFF05, 0xF0, 0xF0, 0xF0, true},  {0xFF06, 0x0F, 0x0F, 0x0F, true},  {0xFF07, 0x05, 0xFD, 0xFD, true},
    {0xFF08, 0x99, 0xFF, 0xFF, true},  {0xFF0E, 0x00, 0xFF, 0xFF, true},  {0xFF0F, 0x05, 0xE5, 0xE5, true},
    {0xFF0F, 0xE3, 0xE3, 0xE3, true},  {0xFF10, 0x00, 0x80, 0x80, true},  {0xFF11, 0x80, 0xBF, 0xBF, true},
    {0xFF13, 0x00, 0xFF, 0xFF, true},  {0xFF14, 0x40, 0xFF, 0xFF, true},  {0xFF14, 0x00, 0xBF, 0xBF, true},
    {0xFF1A, 0x00, 0x7F, 0x7F, true},  {0xFF1C, 0x00, 0x9F, 0x9F, true},  {0xFF20, 0x00, 0xFF, 0xFF, true},
    {0xFF22, 0x5A, 0x5A, 0x5A, true},  {0xFF23, 0x00, 0xBF, 0xBF, true},  {0xFF26, 0x8F, 0xF1, 0xF1, true},
    {0xFF27, 0x00, 0xFF, 0xFF, true},  {0xFF3F, 0xAB, 0xAB, 0xAB, true},
    {0xFF40, 0x93, 0x93, 0x93, true},  {0xFF42, 0x21, 0x21, 0x21, true},  {0xFF43, 0x22, 0x22, 0x22, true},
    {0xFF45, 0x24, 0x24, 0x24, true},  {0xFF47, 0xE4, 0xE4, 0xE4, true},  {0xFF48, 0xD2, 0xD2, 0xD2, true},
    {0xFF49, 0x1B, 0x1B, 0x1B, true},  {0xFF4A, 0x40, 0x40, 0x40, true},  {0xFF4B, 0x07, 0x07, 0x07, true},
    {0xFF4C, 0x01, 0xFF, 0xFF, true},  {0xFF4D, 0x01, 0xFF, 0x7F, true},  {0xFF4E, 0x01, 0xFF, 0xFF, true},
    {0xFF4F, 0x00, 0xFF, 0xFE, true},  {0xFF50, 0x01, 0xFF, 0xFF, false}, {0xFF51, 0xC0, 0xFF, 0xFF, false},
    {0xFF52, 0x10, 0xFF, 0xFF, false}, {0xFF53, 0x80, 0xFF, 0xFF, false}, {0xFF54, 0x10, 0xFF, 0xFF, false},
    {0xFF56, 0x01, 0xFF, 0xFF, false}, {0xFF67, 0x01, 0xFF, 0xFF, false},
    {0xFF68, 0x80, 0xFF, 0xC0, false}, {0xFF68, 0x05, 0xFF, 0x45, false}, {0xFF69, 0x6D, 0xFF, 0x6D, false},
    {0xFF6A, 0x80, 0xFF, 0xC0, false}, {0xFF6A, 0x3A, 0xFF, 0x7A, false}, {0xFF6B, 0x2E, 0xFF, 0x2E, false},
    {0xFF6C, 0x01, 0xFF, 0xFF, false}, {0xFF6F, 0x01, 0xFF, 0xFF, false},
    {0xFF70, 0x03, 0xFF, 0xFB, false}, {0xFF71, 0x01, 0xFF, 0xFF, false}, {0xFF7F, 0x01, 0xFF, 0xFF, false},
    {0xFF80, 0x33, 0x33, 0x33, true},  {0xFFC0, 0x44, 0x44, 0x44, true},  {0xFFFE, 0x55, 0x55, 0x55, true},
    {0xFFFF, 0x1F, 0x1F, 0x1F, true},
};

class HighPageMode : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { boot_blank(0x00, GetParam()); }
};

// Each write changes its own byte, if any, and no other byte of the page,
// but for LYC, which the LCD compares with LY (0 after reset) at once.
TEST_P(HighPageMode, RegisterTable) {
    for (const auto& c : register_table) {
        high_stores expected = high_stores::now();
        if (c.kept) *expected.backing(c.address) = c.value;
        if (c.address == 0xFF45) expected.io_regs[IO_STAT] = static_cast<uint8_t>(expected.io_regs[IO_STAT] & ~0x04);
        bus_write8(c.address, c.value);
        EXPECT_EQ(bus_read8(c.address), GetParam() ? c.read_colour : c.read_monochrome) << std::hex << c.address;
        EXPECT_TRUE(high_stores::now() == expected) << "other bytes changed by a write to " << std::hex << c.address;
    }
}

// DIV is cleared by any write; the colour registers past the LCD's read
// their reset state back on the colour model: normal speed, nothing
// prepared, VRAM bank 0, no transfer, SVBK 0 (bank 1).
TEST_P(HighPageMode, ResetAndSideEffectReads) {
    io_regs[IO_DIV] = 0x42;
    bus_write8(0xFF04, 0x99);
    EXPECT_EQ(bus_read8(0xFF04), 0x00);
    EXPECT_EQ(bus_read8(0xFF40), 0x91) << "LCDC after reset";
    const std::pair<uint16_t, uint8_t> colour_reads[] = {{0xFF4D, 0x7E}, {0xFF4F, 0xFE}, {0xFF55, 0xFF}, {0xFF70, 0xF8}};
    for (auto [address, read] : colour_reads)
        EXPECT_EQ(bus_read8(address), GetParam() ? read : 0xFF) << std::hex << address;
}

// The mode and coincidence bits of STAT and the line in LY are the LCD's: a
// write leaves them, and of STAT changes only the interrupt sources.  Bit 7
// of STAT reads 1.  After reset the LCD is at the end of the vertical blank:
// mode 1, LY 0 = LYC.
TEST_P(HighPageMode, LcdOwnedBitsTakeNoWrite) {
    bus_write8(0xFF41, 0xF9);
    EXPECT_EQ(io_regs[IO_STAT] & 0x78, 0x78);
    EXPECT_EQ(bus_read8(0xFF41), 0xFD);
    bus_write8(0xFF41, 0x00);
    EXPECT_EQ(bus_read8(0xFF41), 0x85);
    bus_write8(0xFF44, 0x23);
    EXPECT_EQ(bus_read8(0xFF44), 0x00);
}

struct echo_case {
    uint16_t address;  // in 0xE000-0xFDFF
    uint16_t twin;     // the same byte below
};

// 0xE000-0xFDFF repeats 0xC000-0xDDFF both ways; in colour mode the
// 0xF000 half follows the work RAM bank that 0xD000 shows.
TEST_P(HighPageMode, EchoOfWorkRam) {
    const echo_case cases[] = {{0xE000, 0xC000}, {0xE123, 0xC123}, {0xEFFF, 0xCFFF},
                               {0xF000, 0xD000}, {0xF5A5, 0xD5A5}, {0xFDFF, 0xDDFF}};
    uint8_t value = 0x10;
    for (uint8_t bank : {1, 3, 7}) {
        bus_write8(0xFF70, bank);
        for (const auto& c : cases) {
            bus_write8(c.address, ++value);
            EXPECT_EQ(bus_read8(c.twin), value) << std::hex << c.address << " bank " << int(bank);
            bus_write8(c.twin, ++value);
            EXPECT_EQ(bus_read8(c.address), value) << std::hex << c.address << " bank " << int(bank);
        }
    }
    const uint8_t* upper = GetParam() ? wram_banks + 6 * 0x1000 : wram + 0x1000;
    EXPECT_EQ(upper[0x0DFF], value) << "last byte went to 0xDDFF of the bank in view";
}

INSTANTIATE_TEST_SUITE_P(Modes, HighPageMode, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Colour" : "Monochrome"; });

struct svbk_case {
    uint8_t value;
    unsigned bank;
};

// Bank = value AND 7 with 0 taken as 1, and SVBK reads 0xF8 with the three
// bits written; in monochrome mode SVBK does nothing and reads 0xFF.
TEST(HighPage, SvbkSelectsWorkRamBank) {
    const svbk_case cases[] = {{0x00, 1}, {0x01, 1}, {0x02, 2}, {0x07, 7}, {0x08, 1}, {0x0F, 7}, {0xFA, 2}};
    boot_blank(0x00, true);
    for (const auto& c : cases) {
        bus_write8(0xFF70, c.value);
        bus_write8(0xD234, c.value);
        EXPECT_EQ(wram_banks[(c.bank - 1) * 0x1000 + 0x234], c.value) << "SVBK 0x" << std::hex << int(c.value);
        EXPECT_EQ(bus_read8(0xD234), c.value);
        EXPECT_EQ(bus_read8(0xFF70), 0xF8 | (c.value & 7));
    }
    EXPECT_EQ(wram[0x1234], 0x00) << "colour mode never shows the upper half of wram";

    boot_blank(0x00, false);
    bus_write8(0xFF70, 0x03);
    bus_write8(0xD234, 0x5C);
    EXPECT_EQ(wram[0x1234], 0x5C);
    EXPECT_EQ(bus_read8(0xFF70), 0xFF);
}

// Bit 0 picks the VRAM bank on the colour model, where VBK reads 0xFE with
// the bank; on the monochrome one it is only stored and reads 0xFF.
TEST(HighPage, VbkSelectsVramBankInColourMode) {
    const struct { uint8_t value; unsigned bank; } cases[] = {{0x01, 1}, {0xFE, 0}, {0x03, 1}, {0x00, 0}};
    boot_blank(0x00, true);
    for (const auto& c : cases) {
        bus_write8(0xFF4F, c.value);
        bus_write8(0x9ABC, static_cast<uint8_t>(c.value + 1));
        EXPECT_EQ(vram[c.bank * 0x2000 + 0x1ABC], c.value + 1) << "VBK 0x" << std::hex << int(c.value);
        EXPECT_EQ(bus_read8(0x9ABC), c.value + 1);
        EXPECT_EQ(bus_read8(0xFF4F), 0xFE | c.bank);
    }

    boot_blank(0x00, false);
    bus_write8(0xFF4F, 0x01);
    bus_write8(0x8000, 0x66);
    EXPECT_EQ(vram[0x0000], 0x66);
    EXPECT_EQ(vram[0x2000], 0x00);
    EXPECT_EQ(io_regs[IO_VBK], 0x01);
    EXPECT_EQ(bus_read8(0xFF4F), 0xFF);
}

struct joyp_case {
    uint8_t pressed;  // joypad_state, 0 = pressed
    uint8_t written;
    uint8_t read;
};

// The selected row fills the low nibble, both rows selected AND together,
// neither reads all released; bits 5-4 read as written, bits 7-6 as 1.
TEST(HighPage, JoypShowsTheSelectedRows) {
    const uint8_t right_and_a = static_cast<uint8_t>(~(JOY_RIGHT | JOY_A));
    const uint8_t start_and_left = static_cast<uint8_t>(~(JOY_START | JOY_LEFT));
    const joyp_case cases[] = {
        {right_and_a, 0x20, 0xEE}, {right_and_a, 0x10, 0xDE}, {right_and_a, 0x30, 0xFF},
        {right_and_a, 0x00, 0xCE}, {0x00, 0x30, 0xFF},         {0xFF, 0x20, 0xEF},
        {0xFF, 0x10, 0xDF},        {0x7F, 0x10, 0xD7},         {0xF7, 0xE0, 0xE7},
        {0xF7, 0xD0, 0xDF},        {0x00, 0xEF, 0xE0},         {0x00, 0xDF, 0xD0},
        {start_and_left, 0x00, 0xC5}, {0x00, 0x00, 0xC0},      {0xFF, 0x00, 0xCF},
    };
    boot_blank();
    for (const auto& c : cases) {
        joypad_state = c.pressed;
        bus_write8(0xFF00, c.written);
        EXPECT_EQ(bus_read8(0xFF00), c.read) << "state 0x" << std::hex << int(c.pressed) << ", JOYP 0x" << int(c.written);
        EXPECT_EQ(io_regs[IO_JOYP], c.written);
    }
}

// BCPS/BCPD and OCPS/OCPD reach palette memory on the colour model only.
TEST(HighPage, PaletteRegistersInColourModeOnly) {
    const uint8_t colours[] = {0x1F, 0x00, 0xE0, 0x03};
    for (bool colour : {true, false}) {
        boot_blank(0x00, colour);
        bus_write8(0xFF68, 0x80 | 0x08);
        bus_write8(0xFF6A, 0x80 | 0x3C);
        for (uint8_t byte : colours) {
            bus_write8(0xFF69, byte);
            bus_write8(0xFF6B, byte);
        }
        for (unsigned i = 0; i < 4; ++i) {
            EXPECT_EQ(cgb_bg_palette_ram[0x08 + i], colour ? colours[i] : 0x00) << colour << " " << i;
            EXPECT_EQ(cgb_obj_palette_ram[0x3C + i], colour ? colours[i] : 0x00) << colour << " " << i;
        }
        EXPECT_EQ(bg_palette_index, colour ? 0x0C : 0x00);
    }
}

// A fade routine reads the palettes back: the index ports with bit 6 set,
// the data ports the byte at the index, which a read does not move.
TEST(HighPage, PaletteRegistersReadBack) {
    for (bool colour : {true, false}) {
        boot_blank(0x00, colour);
        cgb_bg_palette_ram[0x12] = 0x5A;
        cgb_obj_palette_ram[0x3E] = 0xA5;
        bus_write8(0xFF68, 0x12);
        bus_write8(0xFF6A, 0x80 | 0x3E);
        EXPECT_EQ(bus_read8(0xFF68), colour ? 0x52 : 0xFF);
        EXPECT_EQ(bus_read8(0xFF6A), colour ? 0xFE : 0xFF);
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(bus_read8(0xFF69), colour ? 0x5A : 0xFF);
            EXPECT_EQ(bus_read8(0xFF6B), colour ? 0xA5 : 0xFF);
        }
    }
}

}  // namespace
