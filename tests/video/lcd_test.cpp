// LCD timing walked step by step over whole frames: LY and the STAT mode at
// each of the three steps of a line, the line drawn at each line change,
// VBlank and every STAT source, interrupts serviced at the request or left
// pending, and the LCD stopped and started again by LCDC bit 7.  Steps are made with lcd_step alone (no CPU slices between)
// unless a test runs whole scanlines.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu.h"
#include "host/machine.h"
#include "memory/bus.h"
#include "memory/rom.h"
#include "video/palette.h"
#include "video/video_fixture.h"

namespace {

constexpr uint32_t STEPS[3] = {0, 2, 3};

// What one step left behind.
struct step_record {
    unsigned line;  // ly_counter after the step
    unsigned ly;    // the LY register
    unsigned mode;  // STAT bits 1-0
    bool stat_request;
    bool vblank_request;
};

// Walks `lines` lines from wherever the LCD is, clearing IF before each
// step so that each record shows that step's own requests.
std::vector<step_record> walk(unsigned lines) {
    std::vector<step_record> records;
    for (unsigned i = 0; i < lines * 3; ++i) {
        io_regs[IO_IF] = 0;
        lcd_step(STEPS[i % 3]);
        records.push_back({ly_counter, io_regs[IO_LY], io_regs[IO_STAT] & 3u, (io_regs[IO_IF] & INT_STAT) != 0,
                           (io_regs[IO_IF] & INT_VBLANK) != 0});
    }
    return records;
}

// The mode the first step of a line sets: 1 begins the vertical blank, and
// lines 152 and 153 begin with modes 2 and 3.
unsigned first_step_mode(unsigned line) {
    switch (line) {
    case 144: return 1;
    case 152: return 2;
    case 153: return 3;
    default: return 0;
    }
}

class Lcd : public ::testing::Test {
protected:
    void SetUp() override { boot_video(false); }
};

TEST_F(Lcd, ResetPutsTheLcdOnLineZero) {
    EXPECT_EQ(io_regs[IO_LCDC], 0x91);
    EXPECT_EQ(io_regs[IO_LY], 0);
    EXPECT_EQ(ly_counter, 0);
    EXPECT_EQ(lcd_last_mode, 0u);
}

// The first step after reset neither counts nor draws: the first line is
// line 0 and LY becomes 1 only at the first step of the second line.
TEST_F(Lcd, WalksTwoFramesLineByLine) {
    std::vector<step_record> records = walk(2 * 154 + 1);
    for (size_t i = 0; i < records.size(); ++i) {
        unsigned line = static_cast<unsigned>((i / 3) % 154);
        unsigned step = static_cast<unsigned>(i % 3);
        const step_record& r = records[i];
        unsigned mode = step == 0 ? first_step_mode(line) : STEPS[step];
        ASSERT_EQ(r.line, line) << "step " << i;
        ASSERT_EQ(r.ly, line) << "step " << i;
        ASSERT_EQ(r.mode, mode) << "line " << line << " step " << step;
        ASSERT_EQ(r.vblank_request, line == 144 && step == 0) << "line " << line << " step " << step;
        ASSERT_FALSE(r.stat_request) << "no STAT source enabled";
    }
    EXPECT_EQ(io_regs[IO_IF] & INT_JOYPAD, 0);
}

// Each line is drawn once, at the first step of the next line, with the
// registers of that moment: BGP set just before shows on the line drawn.
TEST_F(Lcd, DrawsEachVisibleLineAtTheStartOfTheNext) {
    io_regs[IO_LCDC] = 0x80;  // background and window off: BGP colour 0 only
    for (unsigned line = 0; line < 154 * 2; ++line) {
        io_regs[IO_BGP] = static_cast<uint8_t>(line % 3 + 1);
        for (uint32_t step : STEPS) lcd_step(step);
    }
    // Second frame: line y was drawn when line y + 1 (counted from the
    // start of the walk: 154 + y + 1) began.
    for (int y = 0; y < 144; ++y) {
        char shade = static_cast<char>('0' + (154 + y + 1) % 3 + 1);
        ASSERT_EQ(line_text(static_cast<uint8_t>(y)), std::string(160, shade)) << "line " << y;
    }
}

struct source_case {
    const char* name;
    uint8_t stat;
    uint8_t lcdc;
    uint8_t lyc;
    bool (*requests)(unsigned line, unsigned step);
};

void PrintTo(const source_case& c, std::ostream* os) { *os << c.name; }

class LcdStatSource : public Lcd, public ::testing::WithParamInterface<source_case> {};

// One frame after the first (reset) line, with the source alone enabled:
// every step that requests LCD STAT, and only those.
TEST_P(LcdStatSource, RequestsAtItsSteps) {
    const source_case& c = GetParam();
    io_regs[IO_LCDC] = c.lcdc;
    io_regs[IO_LYC] = c.lyc;
    walk(1);
    io_regs[IO_STAT] = c.stat;
    std::vector<step_record> records = walk(154);
    for (size_t i = 0; i < records.size(); ++i) {
        unsigned line = static_cast<unsigned>((i / 3 + 1) % 154);
        unsigned step = static_cast<unsigned>(i % 3);
        EXPECT_EQ(records[i].stat_request, c.requests(line, step)) << "line " << line << " step " << step;
        EXPECT_EQ(records[i].vblank_request, line == 144 && step == 0) << "line " << line << " step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LcdStatSource,
    ::testing::Values(
        source_case{"mode0", 0x08, 0x91, 0xFF,
                    [](unsigned line, unsigned step) { return step == 0 && line != 144 && line != 152 && line != 153; }},
        source_case{"mode1", 0x10, 0x91, 0xFF, [](unsigned line, unsigned step) { return step == 0 && line == 144; }},
        source_case{"mode2", 0x20, 0x91, 0xFF,
                    [](unsigned line, unsigned step) { return step == 1 || (step == 0 && line == 152); }},
        source_case{"lyc", 0x40, 0x91, 0x90, [](unsigned line, unsigned step) { return step == 0 && line == 0x90; }},
        source_case{"lyc_zero", 0x40, 0x91, 0x00, [](unsigned line, unsigned step) { return step == 0 && line == 0; }},
        source_case{"lyc_153", 0x40, 0x91, 153, [](unsigned line, unsigned step) { return step == 0 && line == 153; }},
        source_case{"lyc_without_its_bit", 0x00, 0x91, 0x90, [](unsigned, unsigned) { return false; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Lcd, CoincidenceFlagFollowsLyEqualsLycAndChangesOnlyWithTheLine) {
    io_regs[IO_LYC] = 0x90;
    walk(144);
    EXPECT_EQ(ly_counter, 143);
    io_regs[IO_STAT] = 0x40;
    lcd_step(0);  // line 144
    EXPECT_EQ(io_regs[IO_STAT] & 0x04, 0x04);
    io_regs[IO_LYC] = 0x00;  // no effect until the next line begins
    lcd_step(2);
    lcd_step(3);
    EXPECT_EQ(io_regs[IO_STAT] & 0x04, 0x04);
    walk(1);
    EXPECT_EQ(io_regs[IO_STAT] & 0x04, 0);
    // Without bit 6 the flag is set all the same, and nothing is requested.
    io_regs[IO_STAT] = 0x00;
    io_regs[IO_LYC] = 146;
    std::vector<step_record> records = walk(1);
    EXPECT_EQ(ly_counter, 146);
    EXPECT_EQ(io_regs[IO_STAT] & 0x04, 0x04);
    EXPECT_FALSE(records[0].stat_request);
    walk(1);
    EXPECT_EQ(io_regs[IO_STAT] & 0x04, 0);
}

// Display off: LY reads 0 from the write on, the mode is 0 and nothing is
// requested, with every source enabled and LYC = 0; the lines are still
// counted, so a frame is still presented every 154 lines.
TEST_F(Lcd, DisplayOffStopsLyTheModeAndTheInterrupts) {
    io_regs[IO_LYC] = 0;
    walk(20);
    io_regs[IO_STAT] = 0x78;
    lcd_step(0);
    lcd_step(2);
    bus_write8(0xFF40, 0x11);
    EXPECT_EQ(bus_read8(0xFF44), 0);
    EXPECT_EQ(bus_read8(0xFF41) & 3, 0);
    std::vector<step_record> records = walk(3 * 154);
    unsigned frame_starts = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].ly, 0u) << "step " << i;
        ASSERT_EQ(records[i].mode, 0u) << "step " << i;
        ASSERT_FALSE(records[i].stat_request) << "step " << i;
        ASSERT_FALSE(records[i].vblank_request) << "step " << i;
        if (i % 3 == 0 && records[i].line == 0) ++frame_starts;
    }
    EXPECT_EQ(frame_starts, 3u);
}

struct blank_case {
    bool colour;
    uint16_t (*blank)();
};

class LcdBlank : public ::testing::TestWithParam<blank_case> {};

// A picture of shade 3 (colour mode: background colour 3 of palette 0, not
// white) goes blank on the whole screen at the first step with the display
// off: the lightest shade, or white in colour mode.
TEST_P(LcdBlank, DisplayOffBlanksTheWholeScreenAtOnce) {
    const blank_case& c = GetParam();
    boot_video(c.colour);
    palette_index_write(PALETTE_BG, 0x86);
    palette_data_write(PALETTE_BG, 0x00);
    palette_data_write(PALETTE_BG, 0x00);
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_BGP] = 0xE4;
    walk(154);
    ASSERT_NE(frame_buffer[70 * SCREEN_WIDTH + 20], c.blank());
    io_regs[IO_LCDC] = 0x11;
    lcd_step(2);
    for (unsigned i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) ASSERT_EQ(frame_buffer[i], c.blank()) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, LcdBlank,
                         ::testing::Values(blank_case{false, [] { return dmg_shades[0]; }},
                                           blank_case{true, [] { return rgb_to_native(248, 248, 248); }}),
                         [](const auto& info) { return std::string(info.param.colour ? "colour" : "monochrome"); });

// Display on again: the LCD starts at line 0 at the next line's first step
// (until then it stays stopped), and the first frame is not shown: its
// lines stay blank; the frame after it is drawn.
TEST_F(Lcd, RestartsAtLineZeroAndDoesNotShowTheFirstFrame) {
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_BGP] = 0xE4;
    io_regs[IO_LCDC] = 0x11;
    walk(70);
    lcd_step(0);
    io_regs[IO_LCDC] = 0x91;
    lcd_step(2);
    lcd_step(3);
    EXPECT_EQ(io_regs[IO_LY], 0);
    EXPECT_EQ(io_regs[IO_STAT] & 3, 0);
    lcd_step(0);
    EXPECT_EQ(ly_counter, 0);
    lcd_step(2);
    lcd_step(3);
    std::vector<step_record> records = walk(154);
    for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].line, (i / 3 + 1) % 154) << "step " << i;
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        ASSERT_EQ(line_text(static_cast<uint8_t>(y)), std::string(160, '0')) << "line " << y << " of the first frame";
    walk(1);
    EXPECT_EQ(line_text(0), std::string(160, '3'));
}

TEST_F(Lcd, WritesToLyLastUntilTheNextLine) {
    walk(5);
    io_regs[IO_LY] = 99;
    lcd_step(2);
    EXPECT_EQ(io_regs[IO_LY], 99);
    lcd_step(3);
    lcd_step(0);
    EXPECT_EQ(io_regs[IO_LY], 5);
}

// With IME set and the source enabled the request redirects the CPU as its
// next slice starts: PC is pushed, becomes the vector, IME drops and the IF
// bit is cleared.
TEST_F(Lcd, VBlankIsServicedAtTheFirstStepOfLine144) {
    walk(144);
    cpu_regs.PC = 0x1234;
    cpu_regs.SP = 0xDFF0;
    ime = 1;
    ie_register = INT_VBLANK;
    lcd_step(0);
    cpu_run(cpu_regs.cycle_counter + 1);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
    EXPECT_EQ(cpu_regs.SP, 0xDFEE);
    EXPECT_EQ(bus_read8(0xDFEE), 0x34);
    EXPECT_EQ(bus_read8(0xDFEF), 0x12);
    EXPECT_EQ(ime, 0);
    EXPECT_EQ(io_regs[IO_IF] & INT_VBLANK, 0);
}

TEST_F(Lcd, ASecondRequestOfTheSameStepStaysPending) {
    walk(144);
    cpu_regs.PC = 0x1234;
    cpu_regs.SP = 0xDFF0;
    io_regs[IO_IF] = 0;
    io_regs[IO_STAT] = 0x10;
    ime = 1;
    ie_register = INT_VBLANK | INT_STAT;
    lcd_step(0);
    cpu_run(cpu_regs.cycle_counter + 1);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
    EXPECT_EQ(io_regs[IO_IF] & (INT_VBLANK | INT_STAT), INT_STAT);
    // Two STAT sources met in one step set the one IF bit: one dispatch.
    walk(9);
    EXPECT_EQ(ly_counter, 153);
    cpu_regs.PC = 0x1234;
    io_regs[IO_IF] = 0;
    io_regs[IO_STAT] = 0x48;  // mode-0 and LYC sources
    io_regs[IO_LYC] = 0;
    ime = 1;
    lcd_step(0);
    cpu_run(cpu_regs.cycle_counter + 1);
    EXPECT_EQ(ly_counter, 0);
    EXPECT_EQ(cpu_regs.PC, 0x0048);
    EXPECT_EQ(io_regs[IO_IF] & INT_STAT, 0);
}

TEST_F(Lcd, RequestsWaitInIfWithInterruptsDisabled) {
    walk(144);
    cpu_regs.PC = 0x1234;
    ie_register = INT_VBLANK;
    ime = 0;
    io_regs[IO_IF] = 0;
    lcd_step(0);
    EXPECT_EQ(cpu_regs.PC, 0x1234);
    EXPECT_EQ(io_regs[IO_IF] & INT_VBLANK, INT_VBLANK);
}

// A halted CPU with IME set wakes in the VBlank handler at line 144, as
// the slice after the request starts.
TEST_F(Lcd, HaltedCpuResumesAtTheVBlankVector) {
    rom_image[0x100] = 0x76;  // HALT
    ime = 1;
    io_regs[IO_IF] = 0;  // the VBlank request of the start-up state answered
    ie_register = INT_VBLANK;
    scanline_run();
    ASSERT_EQ(cpu_regs.halted, 1);
    for (int line = 1; line < 144; ++line) scanline_run();
    EXPECT_EQ(cpu_regs.halted, 1);
    EXPECT_EQ(ly_counter, 143);
    lcd_step(0);
    cpu_run(cpu_regs.cycle_counter + 20);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
}

// STAT read by the CPU during a line: mode 2 in the second segment of line
// 150, and in the first segment of line 152; mode 3 in that of line 153.
TEST_F(Lcd, StatSeenByTheCpuDuringTheLine) {
    walk(150);
    lcd_step(0);
    EXPECT_EQ(ly_counter, 150);
    lcd_step(2);
    EXPECT_EQ(bus_read8(0xFF41) & 3, 2);
    lcd_step(3);
    walk(1);
    lcd_step(0);
    EXPECT_EQ(ly_counter, 152);
    EXPECT_EQ(bus_read8(0xFF41) & 3, 2);
    lcd_step(2);
    lcd_step(3);
    lcd_step(0);
    EXPECT_EQ(ly_counter, 153);
    EXPECT_EQ(bus_read8(0xFF41) & 3, 3);
}

}  // namespace
