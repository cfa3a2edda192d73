// The divider and TIMA arithmetic: DIV stepping once per wrap of its
// down-counter, at most one TIMA step per instruction, the overflow with its
// reload and interrupt, the catch-up of a sleeping CPU with its division,
// and the DIV and TAC write rules.  Also the timer seen from running code.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/timer.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct divider_case {
    bool catch_up;  // timer_catch_up rather than timer_tick
    uint8_t counter_before;
    uint32_t elapsed;
    uint8_t counter_after;
    uint8_t steps;
};

const divider_case divider_cases[] = {
    {false, 0, 4, 252, 1},      // wraps below 0 at once
    {false, 252, 248, 4, 0},    // the next 252 cycles leave DIV alone
    {false, 4, 4, 0, 0},
    {false, 0, 24, 232, 1},
    {true, 7, 256, 7, 1},       // a whole 256 is one step
    {true, 10, 300, 222, 2},     // wraps after 11 and 267 cycles
    {true, 10, 10, 0, 0},
    {true, 10, 11, 255, 1},
    {true, 0, 912, 112, 4},     // a double-speed line, halted: every step
    {true, 200, 408, 48, 1},
    {true, 100, 408, 204, 2},
};

TEST(Timer, DividerStepsOncePerWrapOfItsCounter) {
    for (const divider_case& c : divider_cases) {
        cpu_boot();
        div_counter = c.counter_before;
        io_regs[IO_DIV] = 0x41;
        if (c.catch_up) timer_catch_up(static_cast<int32_t>(c.elapsed));
        else timer_tick(c.elapsed);
        EXPECT_EQ(div_counter, c.counter_after) << int(c.counter_before) << " - " << c.elapsed;
        EXPECT_EQ(io_regs[IO_DIV], 0x41 + c.steps) << int(c.counter_before) << " - " << c.elapsed;
    }
}

TEST(Timer, TacWriteSetsThePeriodAndZeroesTheCountdown) {
    const std::pair<uint8_t, uint32_t> periods[] = {{0x04, 1024}, {0x05, 16}, {0x06, 64}, {0x07, 256}, {0xF9, 16}};
    for (auto [tac, period] : periods) {
        cpu_boot();
        timer_countdown = 77;
        timer_tac_write(tac);
        EXPECT_EQ(io_regs[IO_TAC], tac) << "all eight bits stored";
        EXPECT_EQ(timer_period, period);
        EXPECT_EQ(timer_countdown, 0);
    }
}

// The first step comes at the end of the instruction that wrote TAC.
TEST(Timer, FirstStepAfterEnablingComesAtOnce) {
    cpu_boot();
    io_regs[IO_TIMA] = 0x10;
    timer_tac_write(0x04);
    timer_tick(12);
    EXPECT_EQ(io_regs[IO_TIMA], 0x11);
    EXPECT_EQ(timer_countdown, 1012);
}

TEST(Timer, DisabledTimerLeavesTimaAndCountdownAlone) {
    cpu_boot();
    timer_tac_write(0x01);
    EXPECT_EQ(timer_period, 16u);
    timer_tick(100);
    timer_catch_up(1000);
    EXPECT_EQ(io_regs[IO_TIMA], 0);
    EXPECT_EQ(timer_countdown, 0);
}

// An instruction longer than the period steps TIMA once; the rest follows
// one step per later instruction.
TEST(Timer, AtMostOneStepPerInstruction) {
    cpu_boot();
    timer_tac_write(0x05);
    timer_tick(24);
    EXPECT_EQ(io_regs[IO_TIMA], 1);
    EXPECT_EQ(timer_countdown, -8);
    timer_tick(4);
    EXPECT_EQ(io_regs[IO_TIMA], 2);
    EXPECT_EQ(timer_countdown, 4);
}

TEST(Timer, OverflowReloadsAndInterrupts) {
    for (uint8_t master : {0, 1}) {
        cpu_boot();
        cpu_regs.PC = 0x1234;
        timer_tac_write(0x05);
        io_regs[IO_TIMA] = 0xFF;
        io_regs[IO_TMA] = 0x80;
        ie_register = INT_TIMER;
        ime = master;
        timer_tick(4);
        EXPECT_EQ(io_regs[IO_TIMA], 0x80);
        if (master) {
            EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, 0);
            EXPECT_EQ(cpu_regs.PC, 0x0050);
            EXPECT_EQ(bus_read16(cpu_regs.SP), 0x1234);
            EXPECT_EQ(ime, 0);
        } else {
            EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, INT_TIMER);
            EXPECT_EQ(cpu_regs.PC, 0x1234);
        }
    }
}

struct catch_up_case {
    const char* name;
    int32_t countdown_before;
    uint8_t tima_before;
    int32_t elapsed;
    uint8_t tima_after;
    int32_t countdown_after;
    bool interrupt;
};

// TAC = 0x05 (16 cycles), TMA = 0x33.  A countdown of c steps TIMA after
// c + 1 cycles and then every 16.
const catch_up_case catch_up_cases[] = {
    {"every step in the slice", 5, 0x10, 204, 0x1D, 9, false},
    {"overflow reloads, steps go on from TMA", 5, 0xFA, 204, 0x3A, 9, true},
    {"overflow on the last step", 5, 0xF3, 204, 0x33, 9, true},
    {"countdown not run out", 500, 0x10, 204, 0x10, 296, false},
    {"ran out within one period", 5, 0x10, 10, 0x11, 11, false},
    {"already due", -3, 0x10, 20, 0x12, 9, false},
    {"negative elapsed changes nothing", 5, 0x10, -40, 0x10, 5, false},
};

TEST(Timer, CatchUpOfASleepingCpu) {
    for (const catch_up_case& c : catch_up_cases) {
        cpu_boot();
        timer_tac_write(0x05);
        io_regs[IO_TMA] = 0x33;
        io_regs[IO_TIMA] = c.tima_before;
        timer_countdown = c.countdown_before;
        div_counter = 0x20;
        timer_catch_up(c.elapsed);
        EXPECT_EQ(io_regs[IO_TIMA], c.tima_after) << c.name;
        EXPECT_EQ(timer_countdown, c.countdown_after) << c.name;
        EXPECT_EQ((io_regs[IO_IF] & INT_TIMER) != 0, c.interrupt) << c.name;
    }
}

TEST(Timer, NegativeCatchUpLeavesTheDividerAlone) {
    cpu_boot();
    div_counter = 0x20;
    io_regs[IO_DIV] = 0x05;
    timer_catch_up(-40);
    EXPECT_EQ(div_counter, 0x20);
    EXPECT_EQ(io_regs[IO_DIV], 0x05);
}

TEST(Timer, DivWriteClearsDivOnly) {
    cpu_boot();
    io_regs[IO_DIV] = 0x37;
    div_counter = 0x99;
    timer_div_write();
    EXPECT_EQ(io_regs[IO_DIV], 0);
    EXPECT_EQ(div_counter, 0x99);
}

// Running code: DIV steps at the end of the instruction that wraps the
// counter, and an overflow is entered at the end of its instruction.
TEST(Timer, StepsAtTheEndOfTheRightInstruction) {
    cpu_boot({0x00, 0x00, 0x00, 0x00});
    div_counter = 8;
    io_regs[IO_DIV] = 0;
    const std::pair<uint8_t, uint8_t> after_each[] = {{4, 0}, {0, 0}, {252, 1}, {248, 1}};
    for (auto [counter, div] : after_each) {
        run_one();
        EXPECT_EQ(div_counter, counter);
        EXPECT_EQ(io_regs[IO_DIV], div);
    }
}

TEST(Timer, OverflowIsEnteredAfterItsInstruction) {
    cpu_boot({0x00, 0x00, 0x00});
    timer_tac_write(0x05);
    timer_countdown = 6;
    io_regs[IO_TIMA] = 0xFF;
    ie_register = INT_TIMER;
    ime = 1;
    run_one();
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1) << "countdown 2 left";
    run_one();
    EXPECT_EQ(cpu_regs.PC, 0x0050);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 2);
    EXPECT_EQ(timer_countdown, 14);
}

// HALT's tick covers every cycle from its fetch to the target, with every
// step in them.
TEST(Timer, HaltCountsEveryStepToTheTarget) {
    cpu_boot({0x76});
    timer_tac_write(0x05);
    cpu_regs.cycle_counter = 10;
    run_to(110);
    EXPECT_EQ(io_regs[IO_TIMA], 7);
    EXPECT_EQ(timer_countdown, 7 * 16 - 100);
}

// A whole frame asleep, in the slices of the scanline loop, at both speeds:
// TIMA makes one step per period of the cycles that passed, whichever clock
// TAC selects (the 1024-cycle one is longer than any slice), and DIV one per
// 256.  TMA 0 makes TIMA the step count modulo 256 across its overflows.
TEST(Timer, HaltedFrameCountsEveryStep) {
    for (uint32_t shift : {0u, 1u}) {
        for (uint8_t tac : {0x04, 0x05, 0x06, 0x07}) {
            cpu_boot({0x76});
            timer_tac_write(tac);
            div_counter = 0;
            io_regs[IO_DIV] = 0;
            run_to(4);  // HALT, with the first step of the fresh countdown
            uint32_t cycles = 4;
            for (int line = 0; line < 154; ++line) {
                cpu_regs.cycle_counter = 0;
                for (uint32_t target : {204u, 285u, 456u}) run_to(target << shift);
                cycles += 456u << shift;
            }
            ASSERT_EQ(cpu_regs.halted, 1);
            uint32_t steps = (cycles + timer_period - 1) / timer_period;
            SCOPED_TRACE(testing::Message() << "TAC " << std::hex << int(tac) << " speed shift " << shift);
            EXPECT_EQ(io_regs[IO_TIMA], steps % 256);
            EXPECT_EQ(static_cast<uint32_t>(timer_countdown), steps * timer_period - cycles);
            EXPECT_EQ(io_regs[IO_DIV], ((cycles + 255) / 256) % 256);
            EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, steps >= 256 ? INT_TIMER : 0);
        }
    }
}

// With TMA 0xFF every step overflows: each one reloads and requests.
TEST(Timer, EveryOverflowOfACatchUpReloads) {
    cpu_boot();
    timer_tac_write(0x05);
    io_regs[IO_TMA] = 0xFF;
    io_regs[IO_TIMA] = 0xFE;
    timer_countdown = 15;
    timer_catch_up(100);  // steps at cycles 16, 32, ..., 96
    EXPECT_EQ(io_regs[IO_TIMA], 0xFF);
    EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, INT_TIMER);
    EXPECT_EQ(timer_countdown, 11);
}

// Within a slice the timer is ticked only when a step can be due; running
// code must see the same DIV and TIMA as when every instruction is its own
// slice (ticked at once).  Each program stores what it reads at HL+.
struct recording_program {
    const char* name;
    std::vector<uint8_t> code;
};

const recording_program recording_programs[] = {
    // LDH A,(DIV); LD (HL+),A; LDH A,(TIMA); LD (HL+),A; PUSH AF; POP AF;
    // CALL to a RET; JR back.
    {"steady timer",
     {0xF0, 0x04, 0x22, 0xF0, 0x05, 0x22, 0xF5, 0xF1, 0xCD, 0x0F, 0xC0, 0x18, 0xF3, 0x00, 0x00, 0xC9}},
    // TAC rewritten from DIV every pass (LDH A,(DIV); AND 7; LDH (TAC),A),
    // which starts and stops TIMA and zeroes the countdown mid-slice, then
    // TIMA and DIV read at once.
    {"TAC rewritten",
     {0xF0, 0x04, 0xE6, 0x07, 0xE0, 0x07, 0xF0, 0x05, 0x22, 0xF0, 0x04, 0x22, 0x18, 0xF2}},
};

std::vector<uint8_t> record(const recording_program& program, bool one_slice_per_instruction) {
    cpu_boot(program.code);
    cpu_regs.H = 0xC1, cpu_regs.L = 0x00;
    bus_write8(0xFF06, 0xF0);  // TMA: frequent overflows
    bus_write8(0xFF07, 0x05);
    div_counter = 0x37;
    for (int line = 0; line < 154; ++line) {
        if (one_slice_per_instruction) {
            for (uint32_t cycles = 0; cycles < 456;) cycles += run_one();
        } else {
            cpu_regs.cycle_counter = 0;
            for (uint32_t target : {204u, 285u, 456u}) run_to(target);
        }
    }
    std::vector<uint8_t> seen;
    for (uint16_t address = 0xC100; address < static_cast<uint16_t>(cpu_regs.H << 8 | cpu_regs.L); ++address) seen.push_back(bus_read8(address));
    return seen;
}

TEST(Timer, LongSlicesSeeWhatSingleInstructionsSee) {
    for (const recording_program& program : recording_programs) {
        std::vector<uint8_t> stepped = record(program, true);
        std::vector<uint8_t> sliced = record(program, false);
        size_t common = std::min(stepped.size(), sliced.size());
        ASSERT_GT(common, 1000u) << program.name;
        stepped.resize(common);
        sliced.resize(common);
        EXPECT_EQ(sliced, stepped) << program.name;
    }
}

}  // namespace
