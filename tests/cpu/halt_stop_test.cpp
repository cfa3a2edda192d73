// HALT and STOP: the sleep that makes no access, waking in the M-cycle of
// an enabled request (also with IME clear, as on the console), STOP ended by
// a joypad press, and the colour model's speed switch through KEY1, which
// clears the system counter.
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

// EI, then HALT with a request pending and enabled: HALT runs with IME
// still clear, which is the HALT bug, so it does not sleep and PC stays on
// it; IME is set after it and the dispatch follows at once, with the HALT
// itself as the return address.
TEST(CpuHalt, EiThenHaltWithARequestWaitingReturnsToTheHalt) {
    cpu_boot({0xFB, 0x76});
    io_regs[IO_IF] = ie_register = INT_TIMER;
    run_to(8);
    EXPECT_EQ(cpu_regs.PC, 0x0050);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 1);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.cycle_counter, 8u + 20u) << "EI, HALT and the dispatch";
}

// A HALT with IME clear while an enabled request waits (the HALT bug) does
// not sleep, and the next opcode is fetched without PC moving past it: the
// instruction after HALT runs twice, or reads its own opcode as its
// operand.  The rows: the program after HALT, the cycles to run (HALT's 4
// included), then A, PC, SP and the word on top of the stack after them.
struct halt_bug_case {
    const char* name;
    std::vector<uint8_t> after_halt;
    uint32_t cycles;
    uint8_t a;
    uint16_t pc, sp, pushed;
};

const halt_bug_case halt_bug_cases[] = {
    {"INC A runs twice", {0x3C, 0x00}, 12, 2, PROGRAM_START + 2, TEST_STACK, 0},
    // LD A,n reads 0x3E as n; n (INC A) then runs as an opcode.
    {"LD A,n takes its own opcode", {0x3E, 0x3C, 0x00}, 16, 0x3F, PROGRAM_START + 3, TEST_STACK, 0},
    // RST pushes its own address: returning there runs it again.
    {"RST pushes its own address", {0xFF}, 20, 0, 0x0038, TEST_STACK - 2, PROGRAM_START + 1},
    // A second HALT is fetched again and again while the request waits.
    {"HALT after HALT repeats", {0x76, 0x3C}, 40, 0, PROGRAM_START, TEST_STACK, 0},
};

TEST(CpuHalt, HaltBugFetchesTheNextByteTwice) {
    for (const halt_bug_case& c : halt_bug_cases) {
        std::vector<uint8_t> program = {0x76};
        program.insert(program.end(), c.after_halt.begin(), c.after_halt.end());
        cpu_boot(program);
        load_bytes(0x0038, {0x00});
        io_regs[IO_IF] = ie_register = INT_VBLANK;
        run_to(c.cycles);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cpu_regs.halted, 0);
        EXPECT_EQ(cpu_regs.cycle_counter, c.cycles);
        EXPECT_EQ(cpu_regs.A, c.a);
        EXPECT_EQ(cpu_regs.PC, c.pc);
        EXPECT_EQ(cpu_regs.SP, c.sp);
        if (c.pushed) {
            EXPECT_EQ(bus_read16(cpu_regs.SP), c.pushed);
        }
        EXPECT_EQ(io_regs[IO_IF], INT_VBLANK) << "nothing dispatched";
    }
}

TEST(CpuHalt, SleepsThroughSlicesWithNoAccess) {
    halt_in_first_slice(0);
    uint16_t counter_before = system_counter(cpu_regs.cycle_counter);
    bus_log_start({0xC});
    for (int line = 0; line < 3; ++line) {
        run_to(456);
        cpu_line_end(456);
    }
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.halted, 1);
    EXPECT_EQ(cpu_regs.A, 0);
    EXPECT_EQ(system_counter(cpu_regs.cycle_counter), counter_before + 3 * 456 - 100) << "the counter runs on";
}

struct wake_case {
    const char* name;
    uint8_t master, enabled, requested;
    bool wakes;
    uint16_t pc_after;  // after a slice of 4 cycles
    uint8_t a_after, if_after;
};

// A request made while the CPU sleeps (IF set as by the LCD between slices)
// is found as the next slice starts.
const wake_case wake_cases[] = {
    // IME clear: the CPU goes on after HALT, nothing serviced, IF kept.
    {"enabled request, IME clear", 0, INT_VBLANK, INT_VBLANK, true, 0xC002, 1, INT_VBLANK},
    {"request not enabled", 1, INT_TIMER, INT_VBLANK, false, 0xC001, 0, INT_VBLANK},
    {"nothing enabled", 0, 0x00, 0x1F, false, 0xC001, 0, 0x1F},
    // IME set: dispatched as the slice starts, whose 4 cycles the dispatch
    // outlasts.  Serial goes to 0x0058 like the others.
    {"serial, IME set", 1, INT_SERIAL, INT_SERIAL, true, 0x0058, 0, 0x00},
    {"enabled request, IME set", 1, INT_JOYPAD, INT_JOYPAD, true, 0x0060, 0, 0x00},
};

TEST(CpuHalt, RequestsMadeWhileAsleep) {
    for (const wake_case& c : wake_cases) {
        halt_in_first_slice(c.master);
        ie_register = c.enabled;
        io_regs[IO_IF] = c.requested;
        start_line();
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
    request_interrupt(INT_STAT);
    EXPECT_EQ(cpu_regs.halted, 1);
    start_line();
    run_to(4);
    EXPECT_EQ(cpu_regs.A, 1) << "the byte after HALT runs once";
    EXPECT_EQ(io_regs[IO_IF], INT_STAT);
}

// A timer overflow in the middle of a slice wakes the CPU in the M-cycle of
// its request: with the counter at 0 and TIMA 0xFF, the overflow comes at
// cycle 16 and the request at 20, where the byte after HALT runs.
TEST(CpuHalt, TimerRequestWakesInItsMachineCycle) {
    halt_in_first_slice(0);
    ie_register = INT_TIMER;
    start_line();
    system_counter_base = 0;
    bus_write8(0xFF05, 0xFF);
    bus_write8(0xFF07, 0x05);
    run_to(20);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(cpu_regs.cycle_counter, 20u);
    EXPECT_EQ(cpu_regs.A, 0);
    EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, INT_TIMER);
    run_to(24);
    EXPECT_EQ(cpu_regs.A, 1);
}

TEST(CpuStop, MonochromeStopsUntilAJoypadPress) {
    cpu_boot({0x10, 0x3C, 0x3C});
    io_regs[IO_KEY1] = 0x01;
    EXPECT_EQ(run_one(), 4u);
    EXPECT_EQ(cpu_regs.stopped, 1);
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1) << "STOP is one byte";
    start_line();
    run_to(456);
    EXPECT_EQ(cpu_regs.A, 0);
    EXPECT_EQ(cpu_regs.cycle_counter, 456u);

    joypad_set_state(static_cast<uint8_t>(~JOY_A));
    run_one();
    EXPECT_EQ(cpu_regs.stopped, 0);
    EXPECT_EQ(cpu_regs.A, 1);
}

// A stopped CPU takes no interrupt: the request waits in IF.
TEST(CpuStop, RequestLeavesTheCpuStopped) {
    cpu_boot({0x10});
    run_one();
    ime = 1;
    ie_register = INT_VBLANK;
    request_interrupt(INT_VBLANK);
    bus_log_start({0x0, 0xC, 0xD});
    start_line();
    run_to(456);
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.stopped, 1);
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1);
    EXPECT_EQ(io_regs[IO_IF], INT_VBLANK);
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
        EXPECT_EQ(system_counter(cpu_regs.cycle_counter), 0) << "STOP clears the counter";
    }
}

// A switch made in the first slice of a line already lengthens the line's
// boundaries, that slice's own included: mode 0 from CPU cycle 504 (the run
// to 252 is followed by one to 504, where mode 3's start, at 160, is made
// with mode 0's), the end at 912, which
// the line's end takes off the counter, keeping the few cycles the last
// instruction ran past it.  The system counter, cleared by STOP at cycle 4,
// has run on through all of it.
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
    EXPECT_EQ(boundaries, (std::vector<uint32_t>{252, 504, 912}));
    cpu_line_end(boundaries.back());
    uint32_t surplus = cpu_regs.cycle_counter;
    EXPECT_LT(surplus, 12u);
    EXPECT_EQ(system_counter(surplus), 912 - 4 + surplus);
}

}  // namespace
