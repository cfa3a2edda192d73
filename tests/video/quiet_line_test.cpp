// Lines a CPU waits through, halted or in a jump to itself, run whole by the
// scanline (lcd_next_line_quiet, lcd_quiet_line_run), against the same
// lines run boundary by boundary under the plain schedule: after every line
// the LCD's registers and state, IF, the CPU's counter and registers, the
// interrupts taken and the line drawn are the same, whatever STAT sources
// and LYC say, in both modes, with the CPU woken by the LCD's interrupts
// and by the timer part-way through lines, with LYC moved between two of
// the quiet lines to one ahead, and with an OAM DMA copy slept through.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_sleep.h"
#include "host/machine.h"
#include "memory/bus.h"
#include "memory/plain_schedule.h"
#include "memory/rom.h"
#include "video/video_fixture.h"

namespace {

struct after_line {
    uint8_t ly, ly_register, stat, interrupts, stat_line, mode, window_line;
    uint16_t mode0_at;
    uint32_t cycle;
    uint16_t pc;
    uint8_t halted;
    uint8_t taken[5];  // the handlers' counts
    std::string drawn;

    bool operator==(const after_line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const after_line& a) {
    return out << "LY " << int(a.ly) << " (reads " << int(a.ly_register) << ") STAT " << int(a.stat) << " IF "
               << int(a.interrupts) << " line " << int(a.stat_line) << " mode " << int(a.mode) << " window row "
               << int(a.window_line) << " mode 0 at " << a.mode0_at << " cycle " << a.cycle << " PC " << a.pc
               << " halted " << int(a.halted) << " VBlank, STAT, timer taken " << int(a.taken[0]) << ", "
               << int(a.taken[1]) << ", " << int(a.taken[2]);
}

enum wait_kind { WAIT_HALT, WAIT_JR, WAIT_JP };

constexpr uint8_t NO_LINE = 0xFF;
constexpr uint8_t NO_LYC_WRITE = 0xFE;

struct quiet_case {
    const char* name;
    bool colour;
    uint8_t stat, lyc, ie, tac;
    wait_kind wait = WAIT_HALT;
    bool hblank_copy = false;  // a VRAM DMA copy of 32 blocks, one at each mode 0
    // LYC written through the bus between two lines of the second frame, in
    // the middle of a run of quiet lines (after line lyc_written_after), to
    // name a line ahead.
    uint8_t lyc_later = NO_LYC_WRITE;
    uint8_t lyc_written_after = 0;
    // An OAM DMA copy from 0xC000 started between two lines of the second
    // frame (after line dma_after), which the halted CPU sleeps through:
    // the next line is scanned and drawn with the bytes copied by then, and
    // entry 20 of the source, a sprite on that line, lands only after its
    // mode 0 has begun.
    uint8_t dma_after = NO_LINE;
};

void PrintTo(const quiet_case& c, std::ostream* out) { *out << c.name; }

// HALT, then JR back to it; or a JR or JP to itself.  Each interrupt's
// handler counts it in a byte of HRAM of its own (LDH A,(n); INC A;
// LDH (n),A; RETI).
void load_program(wait_kind wait) {
    const uint8_t halt[] = {0x76, 0x18, 0xFD}, jr[] = {0x18, 0xFE}, jp[] = {0xC3, 0x00, 0x01};
    if (wait == WAIT_HALT) std::copy(std::begin(halt), std::end(halt), rom_image + 0x100);
    if (wait == WAIT_JR) std::copy(std::begin(jr), std::end(jr), rom_image + 0x100);
    if (wait == WAIT_JP) std::copy(std::begin(jp), std::end(jp), rom_image + 0x100);
    for (unsigned source = 0; source < 5; ++source) {
        uint8_t* handler = rom_image + 0x40 + 8 * source;
        const uint8_t count[] = {0xF0, static_cast<uint8_t>(0x80 + source), 0x3C, 0xE0,
                                 static_cast<uint8_t>(0x80 + source), 0xD9};
        std::copy(std::begin(count), std::end(count), handler);
    }
}

// Three frames, a window and a sprite on part of each, as one schedule or
// the other runs them; counts in quiet the lines run whole.
std::vector<after_line> run(const quiet_case& c, bool plain, unsigned& quiet) {
    plain_schedule = plain;
    boot_video(c.colour);
    load_program(c.wait);
    put_tile_rows(tile_at(1), "01230123");
    put_map(0x1800, 3, 4, 1, 0x02);
    put_map(0x1C00, 0, 0, 1, 0x05);
    oam[0] = 40;
    oam[1] = 30;
    oam[2] = 1;
    oam_changes++;
    io_regs[IO_WY] = 100;
    io_regs[IO_WX] = 87;
    io_regs[IO_LCDC] = 0xF3;
    io_regs[IO_LYC] = c.lyc;
    io_regs[IO_STAT] = c.stat;
    bus_write8(0xFF07, c.tac);
    if (c.hblank_copy) {
        const uint8_t copy[] = {0xC0, 0x00, 0x08, 0x00, 0x80 | 31};  // 0xC000 to 0x8800
        for (unsigned i = 0; i < 5; ++i) bus_write8(static_cast<uint16_t>(0xFF51 + i), copy[i]);
    }  // through the bus, which plans the timer's events
    if (c.dma_after != NO_LINE) {
        const uint8_t sprite[] = {static_cast<uint8_t>(c.dma_after + 1 + 16 - 3), 60, 1, 0};
        for (unsigned i = 0; i < 4; ++i) bus_write8(static_cast<uint16_t>(0xC000 + 4 * 20 + i), sprite[i]);
    }
    io_regs[IO_IF] = 0;
    ie_register = c.ie;
    ime = 1;
    std::fill(hram, hram + 5, uint8_t{0});
    std::vector<after_line> lines;
    quiet = 0;
    for (unsigned line = 0; line < 3 * 154; ++line) {
        uint32_t step = cpu_wait_step();
        quiet += lcd_next_line_quiet() && step && cpu_could_wait_to(cpu_wait_end(lcd_line_end_cycle(), step));
        scanline_run();
        lines.push_back({ly_counter, io_regs[IO_LY], io_regs[IO_STAT], io_regs[IO_IF], lcd_stat_line,
                         static_cast<uint8_t>(lcd_last_mode), window_line_counter, lcd_mode0_at,
                         cpu_regs.cycle_counter, cpu_regs.PC, cpu_regs.halted,
                         {hram[0], hram[1], hram[2], hram[3], hram[4]},
                         ly_counter < SCREEN_HEIGHT ? line_text(ly_counter) : std::string()});
        // Requests the CPU does not take are let go, so that each line
        // shows its own.
        io_regs[IO_IF] &= ie_register;
        if (c.lyc_later != NO_LYC_WRITE && line == 154u + c.lyc_written_after) bus_write8(0xFF45, c.lyc_later);
        if (line == 154u + c.dma_after) bus_write8(0xFF46, 0xC0);

    }
    plain_schedule = 0;
    return lines;
}

class QuietLine : public ::testing::TestWithParam<quiet_case> {};

TEST_P(QuietLine, LeavesTheMachineAsItsBoundariesDo) {
    const quiet_case& c = GetParam();
    unsigned quiet_plain = 0, quiet = 0;
    std::vector<after_line> plainly = run(c, true, quiet_plain);
    std::vector<after_line> whole = run(c, false, quiet);
    EXPECT_EQ(quiet_plain, 0u) << "the plain schedule runs no line whole";
    EXPECT_GT(quiet, 0u) << "no line was run whole";
    ASSERT_EQ(plainly.size(), whole.size());
    for (size_t i = 0; i < plainly.size(); ++i) ASSERT_EQ(whole[i], plainly[i]) << "after line " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuietLine,
    ::testing::Values(quiet_case{"no_source", false, 0x00, NO_LINE, 0, 0},
                      quiet_case{"no_source_colour", true, 0x00, NO_LINE, 0, 0},
                      quiet_case{"lyc_line_70", false, 0x40, 70, 0, 0},
                      quiet_case{"lyc_line_150_woken", false, 0x40, 150, INT_STAT, 0},
                      quiet_case{"lyc_line_0", false, 0x40, 0, 0, 0},
                      quiet_case{"mode0_source", false, 0x08, NO_LINE, 0, 0},
                      quiet_case{"mode0_source_woken", false, 0x08, NO_LINE, INT_STAT, 0},
                      quiet_case{"mode1_source", false, 0x10, NO_LINE, 0, 0},
                      quiet_case{"mode1_and_lyc_148", true, 0x50, 148, 0, 0},
                      quiet_case{"oam_dma_slept_through", false, 0x00, NO_LINE, 0, 0, WAIT_HALT, false, NO_LYC_WRITE, 0, 30},
                      quiet_case{"oam_dma_slept_through_colour", true, 0x00, NO_LINE, 0, 0, WAIT_HALT, false, NO_LYC_WRITE, 0, 30},
                      quiet_case{"lyc_moved_ahead", false, 0x40, 10, 0, 0, WAIT_HALT, false, 60, 40},
                      quiet_case{"lyc_moved_ahead_in_vblank", true, 0x40, 10, 0, 0, WAIT_HALT, false, 150, 146},
                      quiet_case{"mode2_source", false, 0x20, NO_LINE, 0, 0},
                      quiet_case{"mode2_source_woken", true, 0x20, NO_LINE, INT_STAT, 0},
                      quiet_case{"vblank_wakes", false, 0x00, NO_LINE, INT_VBLANK, 0},
                      quiet_case{"timer_wakes", false, 0x00, NO_LINE, INT_TIMER, 0x05},
                      quiet_case{"timer_counts_unseen", true, 0x00, NO_LINE, 0, 0x04},
                      quiet_case{"jr_no_source", false, 0x00, NO_LINE, 0, 0, WAIT_JR},
                      quiet_case{"jr_lyc_woken", true, 0x40, 70, INT_STAT | INT_VBLANK, 0, WAIT_JR},
                      quiet_case{"jr_mode1_source_woken", false, 0x10, NO_LINE, INT_STAT, 0, WAIT_JR},
                      quiet_case{"jr_timer_wakes", false, 0x00, NO_LINE, INT_TIMER, 0x05, WAIT_JR},
                      quiet_case{"jp_vblank_wakes", true, 0x00, NO_LINE, INT_VBLANK, 0, WAIT_JP},
                      quiet_case{"jp_no_source", false, 0x00, NO_LINE, 0, 0, WAIT_JP},
                      quiet_case{"jr_lyc_moved_ahead", false, 0x40, 10, 0, 0, WAIT_JR, false, 60, 40},
                      quiet_case{"jr_hblank_copy", true, 0x00, NO_LINE, 0, 0, WAIT_JR, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
