// The monochrome console's OAM corruption as instructions make it: a 16-bit
// step of a register holding 0xFE00-0xFEFF and an access to OAM, during the
// OAM scan, change the row the LCD reads then (a write and a step the one
// way, a read the other), and nothing else does: not the colour console,
// not an address outside 0xFE00-0xFEFF, not row 0, not the vertical blank.
// The whole set of patterns and times is the public oam_bug cartridges'.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "memory/stores.h"
#include "video/lcd.h"

namespace {

using row_words = std::array<uint16_t, 4>;

row_words row_at(unsigned row) {
    row_words words;
    for (unsigned i = 0; i < 4; ++i) words[i] = static_cast<uint16_t>(oam[row * 8 + 2 * i] | oam[row * 8 + 2 * i + 1] << 8);
    return words;
}

void put_row(unsigned row, const row_words& words) {
    for (unsigned i = 0; i < 4; ++i) {
        oam[row * 8 + 2 * i] = static_cast<uint8_t>(words[i]);
        oam[row * 8 + 2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
    oam_changed();
}

// Rows 6 and 7 chosen so that the two patterns differ in word 0: where row
// 6's words 0 and 2 differ, a write keeps row 7's own bits (0x0F0F), a read
// sets them (b | (a & c) with b = 0xFFFF).
const row_words ROW_6 = {0xFFFF, 0x1111, 0x0000, 0x2222};
const row_words ROW_7 = {0x0F0F, 0x3333, 0x4444, 0x5555};
const row_words WRITTEN = {0x0F0F, 0x1111, 0x0000, 0x2222};
const row_words READ = {0xFFFF, 0x1111, 0x0000, 0x2222};

enum disturbance { NONE, WRITE, READ_ROW };

struct corruption_case {
    const char* name;
    std::vector<uint8_t> program;
    uint16_t de, hl;
    bool colour;
    uint8_t line;     // the line the instruction runs on
    uint32_t start;   // its first cycle in the line
    disturbance expected;
};

// The instruction's second M-cycle (its step, or its access) is at start +
// 4; the scan reads row (t + 4) / 4 at cycle t of a line, so row 7 for a
// start of 20, row 0 for a start of -8 (the end of the line before).
const corruption_case corruption_cases[] = {
    {"INC DE at 0xFE00", {0x13}, 0xFE00, 0, false, 0, 20, WRITE},
    {"DEC DE at 0xFEFF", {0x1B}, 0xFEFF, 0, false, 0, 20, WRITE},
    {"LD A,(HL) at 0xFE10", {0x7E}, 0, 0xFE10, false, 0, 20, READ_ROW},
    {"LD (HL),A at 0xFE10", {0x77}, 0, 0xFE10, false, 0, 20, WRITE},
    {"LD A,(HL) in the unusable area", {0x7E}, 0, 0xFEF0, false, 0, 20, READ_ROW},
    {"INC DE on the colour console", {0x13}, 0xFE00, 0, true, 0, 20, NONE},
    {"LD A,(HL) on the colour console", {0x7E}, 0, 0xFE10, true, 0, 20, NONE},
    {"INC DE at 0xFDFF", {0x13}, 0xFDFF, 0, false, 0, 20, NONE},
    {"INC DE at 0xFF00", {0x13}, 0xFF00, 0, false, 0, 20, NONE},
    {"INC E at 0xFE00", {0x1C}, 0xFE00, 0, false, 0, 20, NONE},
    {"INC DE after the scan", {0x13}, 0xFE00, 0, false, 0, 100, NONE},
    {"INC DE in the vertical blank", {0x13}, 0xFE00, 0, false, 144, 20, NONE},
};

TEST(OamCorruption, StepsAndAccessesDuringTheScanChangeTheRowItReads) {
    for (const corruption_case& c : corruption_cases) {
        SCOPED_TRACE(c.name);
        cpu_boot(c.program, c.colour);
        for (unsigned row = 0; row < 20; ++row) put_row(row, {uint16_t(row * 0x101), 0x1234, 0x5678, 0x9ABC});
        put_row(6, ROW_6);
        put_row(7, ROW_7);
        uint8_t before[sizeof oam];
        std::memcpy(before, oam, sizeof oam);
        ly_counter = static_cast<uint8_t>(c.line == 0 ? 153 : c.line - 1);
        lcd_line_begin();
        cpu_regs.D = static_cast<uint8_t>(c.de >> 8), cpu_regs.E = static_cast<uint8_t>(c.de);
        cpu_regs.H = static_cast<uint8_t>(c.hl >> 8), cpu_regs.L = static_cast<uint8_t>(c.hl);
        cpu_regs.cycle_counter = c.start;
        run_to(c.start + 4);
        EXPECT_EQ(row_at(7), c.expected == WRITE ? WRITTEN : c.expected == READ_ROW ? READ : ROW_7);
        std::memcpy(before + 56, oam + 56, 8);
        EXPECT_EQ(std::memcmp(before, oam, sizeof oam), 0) << "a row other than 7 changed";
    }
}

// Row 0 (sprites 0 and 1) has no row before it and is never changed: the
// step at the first cycle of the scan, just before the line.
TEST(OamCorruption, RowZeroIsNeverChanged) {
    cpu_boot({0x13});
    for (unsigned row = 0; row < 20; ++row) put_row(row, {uint16_t(row * 0x101), 0x1234, 0x5678, 0x9ABC});
    uint8_t before[sizeof oam];
    std::memcpy(before, oam, sizeof oam);
    ly_counter = 0;
    lcd_line_begin();  // line 1; the step comes 4 cycles before line 2
    cpu_regs.D = 0xFE;
    cpu_regs.cycle_counter = 456 - 8;
    run_to(456 - 4);
    EXPECT_EQ(cpu_regs.E, 1);
    EXPECT_EQ(std::memcmp(before, oam, sizeof oam), 0);
}

}  // namespace
