// HALT and STOP: the slice used up at once, the sleep that only moves the
// timer, waking when an enabled interrupt is requested (also with IME clear,
// as on the console), STOP ended by a joypad press, and the colour model's
// speed switch through KEY1.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/timer.h"
#include "host/machine.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "video/lcd.h"

namespace {

// HALT, then INC A twice.
const std::vector<uint8_t> halt_program = {0x76, 0x3C, 0x3C};

void halt_in_first_slice(uint8_t master) {
    cpu_boot(halt_program);
    ime = master;
    run_to(100);
    ASSERT_EQ(cpu_regs.halted, 1);
    ASSERT_EQ(cpu_regs.cycle_counter, 100u);
    ASSERT_EQ(cpu_regs.PC, PROGRAM_START + 1);
}

TEST(CpuHalt, PendingInterruptWithImeIsEnteredAtOnce) {
    cpu_boot(halt_program);
    ime = 1;
    io_regs[IO_IF] = ie_register = INT_TIMER;
    run_to(100);
    EXPECT_EQ(cpu_regs.PC, 0x0050);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 1);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.cycle_counter, 100u) << "HALT uses up the slice";
}

TEST(CpuHalt, SleepsThroughSlicesMovingOnlyTheTimer) {
    halt_in_first_slice(0);
    div_counter = 0;
    uint8_t div_before = io_regs[IO_DIV];
    bus_log_start({0xC});
    for (int line = 0; line < 3; ++line) {
        cpu_regs.cycle_counter = 0;
        run_to(456);
    }
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.halted, 1);
    EXPECT_EQ(cpu_regs.A, 0);
    EXPECT_EQ(io_regs[IO_DIV], div_before + (3 * 456 + 255) / 256) << "a step per 256 cycles, the first at once";
}

struct wake_case {
    const char* name;
    uint8_t master, enabled, requested;
    bool wakes;
    uint16_t pc_after;  // after a slice of 4 cycles
    uint8_t a_after, if_after;
};

// A request made while the CPU sleeps (IF set as by the LCD with IME clear,
// or before its source was enabled) is found when the next slice starts.
const wake_case wake_cases[] = {
    // IME clear: the CPU goes on after HALT, nothing serviced, IF kept.
    {"enabled request, IME clear", 0, INT_VBLANK, INT_VBLANK, true, 0xC002, 1, INT_VBLANK},
    {"request not enabled", 1, INT_TIMER, INT_VBLANK, false, 0xC001, 0, INT_VBLANK},
    {"nothing enabled", 0, 0x00, 0x1F, false, 0xC001, 0, 0x1F},
    // Serial is serviced at 0x0058 like the others.
    {"serial, IME set", 1, INT_SERIAL, INT_SERIAL, true, 0x0059, 0, 0x00},
    // IME set: serviced as usual; the handler's first byte (a NOP) runs.
    {"enabled request, IME set", 1, INT_JOYPAD, INT_JOYPAD, true, 0x0061, 0, 0x00},
};

TEST(CpuHalt, RequestsMadeWhileAsleep) {
    for (const wake_case& c : wake_cases) {
        halt_in_first_slice(c.master);
        ie_register = c.enabled;
        io_regs[IO_IF] = c.requested;
        cpu_regs.cycle_counter = 0;
        run_to(4);
        EXPECT_EQ(cpu_regs.halted, !c.wakes) << c.name;
        EXPECT_EQ(cpu_regs.PC, c.pc_after) << c.name;
        EXPECT_EQ(cpu_regs.A, c.a_after) << c.name;
        EXPECT_EQ(io_regs[IO_IF], c.if_after) << c.name;
    }
}

// The LCD's request with IME clear wakes the CPU at the next slice.
TEST(CpuHalt, RequestWithImeClearWakesAtTheNextSlice) {
    halt_in_first_slice(0);
    ie_register = INT_STAT;
    request_interrupt(INT_STAT, 0x0048);
    EXPECT_EQ(cpu_regs.halted, 1);
    cpu_regs.cycle_counter = 0;
    run_to(4);
    EXPECT_EQ(cpu_regs.A, 1) << "the byte after HALT runs once";
    EXPECT_EQ(io_regs[IO_IF], INT_STAT);
}

// A timer overflow during the sleep wakes the CPU for the next slice.
TEST(CpuHalt, OverflowDuringTheCatchUpWakesForTheNextSlice) {
    halt_in_first_slice(0);
    ie_register = INT_TIMER;
    timer_tac_write(0x05);
    io_regs[IO_TIMA] = 0xFF;
    cpu_regs.cycle_counter = 0;
    run_to(100);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.A, 0) << "no instruction in the slice that woke it";
    EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, INT_TIMER);
    cpu_regs.cycle_counter = 0;
    run_to(4);
    EXPECT_EQ(cpu_regs.A, 1);
}

TEST(CpuStop, MonochromeStopsUntilAJoypadPress) {
    cpu_boot({0x10, 0x3C, 0x3C});
    io_regs[IO_KEY1] = 0x01;
    EXPECT_EQ(run_one(), 4u);
    EXPECT_EQ(cpu_regs.stopped, 1);
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1) << "STOP is one byte";
    cpu_regs.cycle_counter = 0;
    run_to(456);
    EXPECT_EQ(cpu_regs.A, 0);
    EXPECT_EQ(cpu_regs.cycle_counter, 456u);

    joypad_set_state(static_cast<uint8_t>(~JOY_A));
    run_one();
    EXPECT_EQ(cpu_regs.stopped, 0);
    EXPECT_EQ(cpu_regs.A, 1);
}

// An interrupt may be entered while stopped, but execution does not resume.
TEST(CpuStop, InterruptEntryLeavesTheCpuStopped) {
    cpu_boot({0x10});
    run_one();
    ime = 1;
    ie_register = INT_VBLANK;
    request_interrupt(INT_VBLANK, 0x0040);
    EXPECT_EQ(cpu_regs.PC, 0x0040);
    bus_log_start({0x0});
    cpu_regs.cycle_counter = 0;
    run_to(456);
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.stopped, 1);
}

struct speed_case {
    bool colour;
    uint8_t key1_before;
    uint32_t shift_before;
    bool stops;
    uint8_t key1_after;
    uint32_t shift_after;
};

const speed_case speed_cases[] = {
    {true, 0x01, 0, false, 0x80, 1},   // prepared: to double speed
    {true, 0x81, 1, false, 0x00, 0},   // prepared: back to normal
    {true, 0x7F, 0, false, 0x80, 1},   // bits 6..0 are cleared
    {true, 0x00, 0, true, 0x00, 0},    // nothing prepared: STOP
    {true, 0x80, 1, true, 0x80, 1},
    {false, 0x01, 0, true, 0x01, 0},   // monochrome: always STOP
};

TEST(CpuStop, SpeedSwitchThroughKey1) {
    for (const speed_case& c : speed_cases) {
        cpu_boot({0x10, 0x00}, c.colour);
        io_regs[IO_KEY1] = c.key1_before;
        speed_shift = c.shift_before;
        EXPECT_EQ(run_one(), 4u);
        SCOPED_TRACE(testing::Message() << "KEY1 " << std::hex << int(c.key1_before));
        EXPECT_EQ(cpu_regs.stopped, c.stops);
        EXPECT_EQ(io_regs[IO_KEY1], c.key1_after);
        EXPECT_EQ(speed_shift, c.shift_after);
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1);
    }
}

// A switch made in the first slice of a line already lengthens the line's
// boundaries, that slice's own included: mode 3 from CPU cycle 160 (the run
// to 80 is followed by one to 160), mode 0 from 504, the end at 912.
TEST(CpuStop, SpeedSwitchAppliesToTheRestOfTheLine) {
    cpu_boot({0x10, 0x18, 0xFE}, true);  // STOP, then JR to itself
    io_regs[IO_KEY1] = 0x01;
    lcd_line_begin();
    std::vector<uint32_t> boundaries;
    do {
        boundaries.push_back(lcd_boundary());
        cpu_run(boundaries.back());
    } while (lcd_boundary_reached());
    EXPECT_EQ(speed_shift, 1u);
    EXPECT_EQ(boundaries, (std::vector<uint32_t>{80, 160, 504, 912}));
}

}  // namespace
