// LCD timing walked over whole frames with no CPU (the counter jumps from
// boundary to boundary): the line's boundaries and modes, LY and STAT as
// read at any cycle, VBlank, the STAT line and its rising edges, LYC
// compared at once, the LCD stopped and switched on in the middle of a line,
// the length of mode 3, and interrupts serviced at a boundary.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu.h"
#include "host/machine.h"
#include "memory/bus.h"
#include "memory/rom.h"
#include "video/palette.h"
#include "video/video_fixture.h"

namespace {

// What one boundary left behind.
struct boundary_record {
    unsigned line;
    unsigned index;  // 0 the line's start, 1-2 its boundaries, 3 its end
    uint32_t cycle;
    unsigned mode;  // STAT bits 1-0 as read at that cycle
    bool stat_request;
    bool vblank_request;
};

std::vector<boundary_record>* recording;

// Records the boundary, then clears IF, so that each record shows the
// requests of its own boundary.
void record(unsigned index) {
    recording->push_back({ly_counter, index, cpu_regs.cycle_counter, bus_read8(0xFF41) & 3u,
                          (io_regs[IO_IF] & INT_STAT) != 0, (io_regs[IO_IF] & INT_VBLANK) != 0});
    io_regs[IO_IF] = 0;
}

std::vector<boundary_record> walk(unsigned lines) {
    std::vector<boundary_record> records;
    recording = &records;
    io_regs[IO_IF] = 0;
    for (unsigned i = 0; i < lines; ++i) lcd_line_alone(record);
    return records;
}

// Begins the next line and leaves the counter at `cycle` of it.
void into_next_line(uint32_t cycle) {
    lcd_line_begin();
    cpu_regs.cycle_counter = cycle;
}

// Runs the line begun on to its end (its boundaries from the counter on).
void finish_line() {
    uint32_t boundary;
    do {
        boundary = lcd_boundary();
        if (cpu_regs.cycle_counter < boundary) cpu_regs.cycle_counter = boundary;
    } while (lcd_boundary_reached());
    cpu_regs.cycle_counter -= boundary;
}

class Lcd : public ::testing::Test {
protected:
    void SetUp() override { boot_video(false); }
};

TEST_F(Lcd, TheFirstLineAfterResetIsLineZero) {
    EXPECT_EQ(io_regs[IO_LCDC], 0x91);
    EXPECT_EQ(io_regs[IO_LY], 0);
    std::vector<boundary_record> records = walk(1);
    EXPECT_EQ(records.front().line, 0u);
    EXPECT_EQ(bus_read8(0xFF44), 0);
}

// Lines 0-143: mode 2 from the start, mode 0 from 252 (no scroll, window or
// sprites) to the end at 456; the scanline loop stops only at 252, where
// mode 3's start (which nothing saw) and mode 0's are made, and at the end
// (records 0, 1 and 3).  Lines 144-153: mode 1 throughout; line 144 ends its
// moment source and line 153 turns LY 0 4 cycles in, and the others have no
// boundary before their end.  VBlank only as line 144 begins.
TEST_F(Lcd, WalksTwoFramesBoundaryByBoundary) {
    std::vector<boundary_record> records = walk(2 * 154);
    ASSERT_EQ(records.size(), 2u * (144 * 3 + 10 * 4));
    unsigned line = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const boundary_record& r = records[i];
        bool visible = line < 144;
        static constexpr uint32_t visible_cycles[4] = {0, 252, 0, 456}, moment_cycles[4] = {0, 4, 4, 456},
                                  quiet_cycles[4] = {0, 0, 0, 456};
        static constexpr unsigned visible_modes[4] = {2, 0, 0, 0};
        const uint32_t* vblank_cycles = line == 144 || line == 153 ? moment_cycles : quiet_cycles;
        ASSERT_EQ(r.line, line) << "record " << i;
        ASSERT_FALSE(visible && r.index == 2) << "line " << line << ": one stop before the end";
        ASSERT_EQ(r.cycle, (visible ? visible_cycles : vblank_cycles)[r.index]) << "line " << line;
        // The end of a line reads as the start of the next (t >= 456).
        unsigned mode = visible ? visible_modes[r.index] : 1;
        if (r.index == 3) mode = (line + 1) % 154 < 144 ? 2 : 1;
        ASSERT_EQ(r.mode, mode) << "line " << line << " boundary " << r.index;
        ASSERT_EQ(r.vblank_request, line == 144 && r.index == 0) << "line " << line << " boundary " << r.index;
        ASSERT_FALSE(r.stat_request) << "no STAT source enabled";
        if (r.index == 3) line = (line + 1) % 154;
    }
}

// STAT and LY as read by an access at a cycle of the line: each read sees
// the LCD at the end of its M-cycle.  LY changes 4 cycles before the line
// begins, with the LY=LYC flag 0 meanwhile; line 153 reads LY 0 after its
// first M-cycle.  (LYC = 5.)
struct read_case {
    unsigned line;
    uint32_t cycle;
    unsigned ly;
    unsigned mode;
    bool coincidence;
};

TEST_F(Lcd, StatAndLyAreReadAtTheCycleOfTheAccess) {
    static constexpr read_case cases[] = {
        {5, 0, 5, 2, true},      {5, 72, 5, 2, true},    {5, 76, 5, 2, true},   {5, 80, 5, 3, true},
        {5, 248, 5, 3, true},    {5, 252, 5, 0, true},   {5, 448, 5, 0, true},  {4, 452, 5, 0, false},
        {4, 448, 4, 0, false},   {143, 452, 144, 0, false}, {144, 0, 144, 1, false}, {150, 300, 150, 1, false},
        {152, 452, 153, 1, false}, {153, 0, 153, 1, false}, {153, 4, 0, 1, false}, {153, 448, 0, 1, false},
    };
    for (const read_case& c : cases) {
        boot_video(false);
        io_regs[IO_LYC] = 5;
        for (unsigned line = 0; line < c.line; ++line) lcd_line_alone();
        into_next_line(c.cycle);
        ASSERT_EQ(ly_counter, c.line);
        uint8_t stat = bus_read8(0xFF41);
        EXPECT_EQ(bus_read8(0xFF44), c.ly) << "line " << c.line << " cycle " << c.cycle;
        EXPECT_EQ(stat & 3u, c.mode) << "line " << c.line << " cycle " << c.cycle;
        EXPECT_EQ((stat & 4) != 0, c.coincidence) << "line " << c.line << " cycle " << c.cycle;
    }
}

// In double speed a CPU cycle is half an LCD cycle: mode 3 begins at CPU
// cycle 160 and the line ends at 912.
TEST_F(Lcd, DoubleSpeedDoublesTheBoundaries) {
    boot_video(true);
    speed_shift = 1;
    std::vector<boundary_record> records = walk(1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].cycle, 504u);
    EXPECT_EQ(records[2].cycle, 912u);
    into_next_line(150);
    EXPECT_EQ(bus_read8(0xFF41) & 3, 2);
    cpu_regs.cycle_counter = 158;
    EXPECT_EQ(bus_read8(0xFF41) & 3, 3);
}

// Mode 3 lasts 172 cycles plus SCX mod 8, 6 for a window starting on the
// line, and per sprite (of the ten found, X < 168) 6, plus for the first in
// each tile its pixels right of its left edge less 2.
struct mode3_case {
    const char* name;
    void (*set_up)();
    unsigned mode0_at;
};

void PrintTo(const mode3_case& c, std::ostream* os) { *os << c.name; }

class LcdMode3 : public Lcd, public ::testing::WithParamInterface<mode3_case> {};

TEST_P(LcdMode3, EndsAfterTheLinesPenalties) {
    io_regs[IO_LCDC] = 0x91;
    GetParam().set_up();
    lcd_line_alone();
    lcd_line_begin();  // line 1
    EXPECT_EQ(lcd_mode0_at, GetParam().mode0_at);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LcdMode3,
    ::testing::Values(
        mode3_case{"plain", [] {}, 252}, mode3_case{"scx_3", [] { io_regs[IO_SCX] = 3; }, 255},
        mode3_case{"scx_8", [] { io_regs[IO_SCX] = 8; }, 252},
        mode3_case{"window", [] { io_regs[IO_LCDC] |= 0x20; io_regs[IO_WX] = 50; }, 258},
        mode3_case{"window_below", [] { io_regs[IO_LCDC] |= 0x20; io_regs[IO_WY] = 90; }, 252},
        mode3_case{"sprite_x0", [] { io_regs[IO_LCDC] |= 0x02; put_sprite(0, 16, 0, 0); }, 263},
        mode3_case{"sprite_x0_scrolled", [] { io_regs[IO_LCDC] |= 0x02; io_regs[IO_SCX] = 5; put_sprite(0, 16, 0, 0); }, 268},
        mode3_case{"sprites_off", [] { put_sprite(0, 16, 0, 0); }, 252},
        mode3_case{"two_in_one_tile", [] { io_regs[IO_LCDC] |= 0x02; put_sprite(0, 16, 8, 0); put_sprite(1, 16, 9, 0); }, 269},
        mode3_case{"x_13", [] { io_regs[IO_LCDC] |= 0x02; put_sprite(0, 16, 13, 0); }, 258},
        mode3_case{"x_168_costs_nothing", [] { io_regs[IO_LCDC] |= 0x02; put_sprite(0, 16, 168, 0); }, 252},
        mode3_case{"ten_of_twelve", [] {
            io_regs[IO_LCDC] |= 0x02;
            for (unsigned i = 0; i < 12; ++i) put_sprite(i, 16, 16, 0);
        }, 252 + 60 + 5},
        mode3_case{"in_the_window", [] {
            io_regs[IO_LCDC] |= 0x22;
            io_regs[IO_WX] = 10;  // window tiles from column 3
            put_sprite(0, 16, 12, 0);  // column 4: pixel 1 of a window tile
        }, 252 + 6 + 6 + 4}),
    [](const auto& info) { return std::string(info.param.name); });

// Each source alone, over a frame: the boundaries at which it requests.
struct source_case {
    const char* name;
    bool colour;
    uint8_t stat;
    uint8_t lyc;
    bool (*requests)(unsigned line, unsigned index);
};

void PrintTo(const source_case& c, std::ostream* os) { *os << c.name; }

class LcdStatSource : public Lcd, public ::testing::WithParamInterface<source_case> {};

TEST_P(LcdStatSource, RequestsAtItsBoundaries) {
    const source_case& c = GetParam();
    boot_video(c.colour);
    io_regs[IO_LYC] = c.lyc;
    io_regs[IO_STAT] = c.stat;
    walk(154);  // the frame after reset settles the STAT line
    std::vector<boundary_record> records = walk(154);
    unsigned requests = 0;
    for (const boundary_record& r : records) {
        EXPECT_EQ(r.stat_request, c.requests(r.line, r.index)) << "line " << r.line << " boundary " << r.index;
        requests += r.stat_request;
    }
    EXPECT_GT(requests, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, LcdStatSource,
    ::testing::Values(
        source_case{"mode0", false, 0x08, 0xFF, [](unsigned line, unsigned index) { return line < 144 && index == 1; }},
        source_case{"mode1", false, 0x10, 0xFF, [](unsigned line, unsigned index) { return line == 144 && index == 0; }},
        source_case{"mode2_monochrome", false, 0x20, 0xFF,
                    [](unsigned line, unsigned index) { return line <= 144 && index == 0; }},
        source_case{"mode2_colour", true, 0x20, 0xFF,
                    [](unsigned line, unsigned index) { return line < 144 && index == 0; }},
        source_case{"lyc", false, 0x40, 0x42, [](unsigned line, unsigned index) { return line == 0x42 && index == 0; }},
        source_case{"lyc_0_on_line_153", false, 0x40, 0x00,
                    [](unsigned line, unsigned index) { return line == 153 && index == 1; }},
        source_case{"lyc_153", false, 0x40, 153, [](unsigned line, unsigned index) { return line == 153 && index == 0; }},
        // Two sources: the STAT line rises once where both meet.  Mode 0
        // holds it into each line's mode 2 and into line 144.
        source_case{"mode0_and_mode2", false, 0x28, 0xFF,
                    [](unsigned line, unsigned index) { return (line < 144 && index == 1) || (line == 0 && index == 0); }},
        // Mode 0 of line 0x41 holds the line into line 0x42, where LY = LYC
        // takes over and holds it through that line's mode 0.
        source_case{"lyc_blocks_mode0", false, 0x48, 0x42,
                    [](unsigned line, unsigned index) { return line < 144 && line != 0x42 && index == 1; }},
        // Mode 1 holds the line over the LYC match of line 150.
        source_case{"mode1_blocks_lyc", false, 0x50, 150,
                    [](unsigned line, unsigned index) { return line == 144 && index == 0; }}),
    [](const auto& info) { return std::string(info.param.name); });

// A write that makes a source true while the LCD is where it holds raises
// the line at once (the request waits in IF for the end of the
// instruction); one that adds a source while another holds it does not.
TEST_F(Lcd, StatAndLycWritesRaiseTheLineOnlyFromLow) {
    for (unsigned line = 0; line < 146; ++line) lcd_line_alone();
    into_next_line(100);
    ASSERT_EQ(ly_counter, 146);
    io_regs[IO_IF] = 0;
    bus_write8(0xFF41, 0x10);
    EXPECT_EQ(io_regs[IO_IF] & INT_STAT, INT_STAT) << "mode 1 source enabled in mode 1";
    io_regs[IO_IF] = 0;
    bus_write8(0xFF45, 146);
    bus_write8(0xFF41, 0x50);
    EXPECT_EQ(io_regs[IO_IF] & INT_STAT, 0) << "the line was held by mode 1";
    EXPECT_EQ(bus_read8(0xFF41) & 0x04, 0x04) << "LYC compared at once";
    bus_write8(0xFF41, 0x00);
    bus_write8(0xFF41, 0x40);
    EXPECT_EQ(io_regs[IO_IF] & INT_STAT, INT_STAT) << "LY = LYC enabled while it holds";
}

// LCDC bit 7 clear: LY 0 and mode 0 at once, the LY=LYC flag kept, nothing
// requested whatever the sources; the lines are still counted, so a frame
// is still presented every 154 lines.
TEST_F(Lcd, DisplayOffStopsLyTheModeAndTheInterrupts) {
    io_regs[IO_LYC] = 20;
    for (unsigned line = 0; line < 20; ++line) lcd_line_alone();
    into_next_line(300);
    io_regs[IO_STAT] |= 0x40;
    bus_write8(0xFF40, 0x11);
    EXPECT_EQ(bus_read8(0xFF44), 0);
    EXPECT_EQ(bus_read8(0xFF41), 0xC4) << "mode 0, the flag kept";
    bus_write8(0xFF45, 0);
    EXPECT_EQ(bus_read8(0xFF41), 0xC4) << "no comparison while off";
    finish_line();
    io_regs[IO_STAT] = 0x78;
    std::vector<boundary_record> records = walk(3 * 154);
    unsigned frame_starts = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        ASSERT_EQ(records[i].mode, 0u) << "record " << i;
        ASSERT_FALSE(records[i].stat_request) << "record " << i;
        ASSERT_FALSE(records[i].vblank_request) << "record " << i;
        if (records[i].index == 0 && records[i].line == 0) ++frame_starts;
    }
    EXPECT_EQ(frame_starts, 3u);
}

struct blank_case {
    bool colour;
    uint16_t (*blank)();
};

class LcdBlank : public ::testing::TestWithParam<blank_case> {};

// A picture of shade 3 (colour mode: background colour 3 of palette 0, not
// white) goes blank on the whole screen as the display goes off: the
// lightest shade, or white in colour mode.
TEST_P(LcdBlank, DisplayOffBlanksTheWholeScreenAtOnce) {
    const blank_case& c = GetParam();
    boot_video(c.colour);
    palette_index_write(PALETTE_BG, 0x86);
    palette_data_write(PALETTE_BG, 0x00);
    palette_data_write(PALETTE_BG, 0x00);
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_BGP] = 0xE4;
    for (unsigned line = 0; line < 154; ++line) lcd_line_alone();
    ASSERT_NE(frame_buffer[70 * SCREEN_WIDTH + 20], c.blank());
    bus_write8(0xFF40, 0x11);
    for (unsigned i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) ASSERT_EQ(frame_buffer[i], c.blank()) << "pixel " << i;
}

INSTANTIATE_TEST_SUITE_P(Modes, LcdBlank,
                         ::testing::Values(blank_case{false, [] { return dmg_shades[0]; }},
                                           blank_case{true, [] { return rgb_to_native(248, 248, 248); }}),
                         [](const auto& info) { return std::string(info.param.colour ? "colour" : "monochrome"); });

// Display on at cycle 100 of a line: line 0 starts there.  Its first 80
// cycles read mode 0, then mode 3 and mode 0; LY reads 1 from 452 cycles on;
// the scanline loop's line lasts until 456 cycles after the switch.  The
// LY=LYC flag is compared afresh with LY 0.
TEST_F(Lcd, SwitchedOnInTheMiddleOfALineStartsLineZeroThere) {
    io_regs[IO_LYC] = 0;
    bus_write8(0xFF40, 0x11);
    for (unsigned line = 0; line < 70; ++line) lcd_line_alone();
    into_next_line(100);
    io_regs[IO_IF] = 0;
    io_regs[IO_STAT] = 0x40;
    bus_write8(0xFF40, 0x91);
    EXPECT_EQ(io_regs[IO_IF] & INT_STAT, INT_STAT) << "LY = LYC = 0 from the switch";
    static constexpr struct {
        uint32_t after;
        unsigned ly, stat;
    } reads[] = {{0, 0, 0xC4}, {76, 0, 0xC4}, {80, 0, 0xC7}, {248, 0, 0xC7}, {252, 0, 0xC4},
                 {448, 0, 0xC4}, {452, 1, 0xC0}, {456, 1, 0xC2}};
    for (const auto& read : reads) {
        cpu_regs.cycle_counter = 100 + read.after;
        EXPECT_EQ(bus_read8(0xFF44), read.ly) << read.after << " cycles after";
        EXPECT_EQ(bus_read8(0xFF41), read.stat) << read.after << " cycles after";
    }
    cpu_regs.cycle_counter = 100;
    std::vector<uint32_t> boundaries;
    uint32_t boundary;
    do {
        boundary = lcd_boundary();
        boundaries.push_back(boundary);
        if (cpu_regs.cycle_counter < boundary) cpu_regs.cycle_counter = boundary;
    } while (lcd_boundary_reached());
    EXPECT_EQ(boundaries, (std::vector<uint32_t>{354, 556}));
    EXPECT_EQ(ly_counter, 0);
}

// Mode 3 has no STAT source: the line that mode 2's source held falls as
// mode 3 begins, so a source enabled in mode 3 that holds at once (LY =
// LYC) raises the line again and requests LCD STAT; enabled in mode 2, it
// finds the line high already.
TEST_F(Lcd, ASourceEnabledInMode3RaisesTheLineMode2Held) {
    for (uint32_t write_at : {40u, 120u, 240u}) {
        boot_video(false);
        io_regs[IO_LYC] = 1;
        bus_write8(0xFF41, 0x20);  // the mode 2 source
        lcd_line_alone();          // line 0
        into_next_line(write_at);  // line 1: mode 2's source holds the line from its start
        io_regs[IO_IF] = 0;
        bus_write8(0xFF41, 0x40);  // the LY=LYC source alone
        EXPECT_EQ((io_regs[IO_IF] & INT_STAT) != 0, write_at >= 80) << "written at " << write_at;
    }
}

// The frame begun by switching on is not shown: its lines stay blank; the
// frame after it is drawn.
TEST_F(Lcd, DoesNotShowTheFirstFrameAfterSwitchingOn) {
    put_tile_rows(tile_at(0), "33333333");
    io_regs[IO_BGP] = 0xE4;
    bus_write8(0xFF40, 0x11);
    lcd_line_alone();
    into_next_line(40);
    bus_write8(0xFF40, 0x91);
    finish_line();
    for (unsigned line = 1; line < 154; ++line) lcd_line_alone();
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
        ASSERT_EQ(line_text(static_cast<uint8_t>(y)), std::string(160, '0')) << "line " << y << " of the first frame";
    lcd_line_alone();
    EXPECT_EQ(line_text(0), std::string(160, '3'));
}

// Each line is drawn as its mode 3 ends, with the registers of that moment:
// BGP set during mode 2 shows on the line; set during mode 0, on the next.
TEST_F(Lcd, DrawsEachLineAsMode3Ends) {
    io_regs[IO_LCDC] = 0x80;  // background and window off: BGP colour 0 only
    for (unsigned line = 0; line < 10; ++line) {
        lcd_line_begin();
        io_regs[IO_BGP] = static_cast<uint8_t>(line % 3 + 1);
        finish_line();
        io_regs[IO_BGP] = 0;
    }
    for (int y = 0; y < 10; ++y) ASSERT_EQ(line_text(static_cast<uint8_t>(y)), std::string(160, char('0' + y % 3 + 1)));
}

TEST_F(Lcd, WritesToLyAreIgnored) {
    for (unsigned line = 0; line < 6; ++line) lcd_line_alone();
    into_next_line(10);
    bus_write8(0xFF44, 99);
    EXPECT_EQ(bus_read8(0xFF44), 6);
}

// With IME set and the source enabled the request at the boundary redirects
// the CPU as its next slice starts: PC is pushed, becomes the vector, IME
// drops, the IF bit is cleared.  A second source's request of the same
// moment stays in IF.
TEST_F(Lcd, VBlankIsServicedAsLine144Begins) {
    for (unsigned line = 0; line < 144; ++line) lcd_line_alone();
    cpu_regs.PC = 0x1234;
    cpu_regs.SP = 0xDFF0;
    io_regs[IO_IF] = 0;
    io_regs[IO_STAT] = 0x10;
    ime = 1;
    ie_register = INT_VBLANK | INT_STAT;
    lcd_line_begin();
    cpu_run(cpu_regs.cycle_counter + 1);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
    EXPECT_EQ(cpu_regs.SP, 0xDFEE);
    EXPECT_EQ(bus_read8(0xDFEE), 0x34);
    EXPECT_EQ(bus_read8(0xDFEF), 0x12);
    EXPECT_EQ(ime, 0);
    EXPECT_EQ(io_regs[IO_IF] & (INT_VBLANK | INT_STAT), INT_STAT);
}

// A halted CPU with IME set wakes in the VBlank handler at line 144, as
// the slice after the request starts.
TEST_F(Lcd, HaltedCpuResumesAtTheVBlankVector) {
    rom_image[0x100] = 0x76;  // HALT
    ime = 1;
    io_regs[IO_IF] = 0;
    ie_register = INT_VBLANK;
    scanline_run();
    ASSERT_EQ(cpu_regs.halted, 1);
    for (int line = 1; line < 144; ++line) scanline_run();
    EXPECT_EQ(cpu_regs.halted, 1);
    EXPECT_EQ(ly_counter, 143);
    lcd_line_begin();
    cpu_run(cpu_regs.cycle_counter + 20);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
}

// The CPU reads 0xFF from OAM during the OAM scan (from 4 cycles before mode
// 2 shows) and drawing, and from VRAM while drawing (from 4 cycles before
// mode 3 shows); in mode 0 and the vertical blank both read as stored.
TEST_F(Lcd, OamAndVramAreLockedWhileTheLcdUsesThem) {
    oam[0] = 0x12;
    vram[0] = 0x34;
    for (unsigned line = 0; line < 10; ++line) lcd_line_alone();
    static constexpr struct {
        uint32_t cycle;
        uint8_t oam, vram;
    } reads[] = {{0, 0xFF, 0x34}, {72, 0xFF, 0x34}, {76, 0xFF, 0xFF}, {248, 0xFF, 0xFF},
                 {252, 0x12, 0x34}, {444, 0x12, 0x34}, {452, 0xFF, 0x34}};
    into_next_line(0);
    for (const auto& read : reads) {
        cpu_regs.cycle_counter = read.cycle;
        EXPECT_EQ(bus_read8(0xFE00), read.oam) << "cycle " << read.cycle;
        EXPECT_EQ(bus_read8(0x8000), read.vram) << "cycle " << read.cycle;
    }
    finish_line();
    for (unsigned line = 11; line < 145; ++line) lcd_line_alone();
    into_next_line(100);
    EXPECT_EQ(bus_read8(0xFE00), 0x12);
    EXPECT_EQ(bus_read8(0x8000), 0x34);
}

// CPU writes are lost for a shorter time: OAM's from the line's start to
// cycle 76 and through mode 3 (80 to 252), VRAM's through mode 3; a write
// in the last cycles of the line before passes.
TEST_F(Lcd, OamAndVramWritesAreLockedWhileTheLcdUsesThem) {
    for (unsigned line = 0; line < 10; ++line) lcd_line_alone();
    static constexpr struct {
        uint32_t cycle;
        bool oam, vram;  // whether the write lands
    } writes[] = {{0, false, true}, {72, false, true}, {76, true, true}, {80, false, false},
                  {248, false, false}, {252, true, true}, {452, true, true}};
    into_next_line(0);
    for (const auto& write : writes) {
        oam[0] = vram[0] = 0;
        cpu_regs.cycle_counter = write.cycle;
        bus_write8(0xFE00, 0x12);
        bus_write8(0x8000, 0x34);
        EXPECT_EQ(oam[0], write.oam ? 0x12 : 0) << "cycle " << write.cycle;
        EXPECT_EQ(vram[0], write.vram ? 0x34 : 0) << "cycle " << write.cycle;
    }
}

}  // namespace
