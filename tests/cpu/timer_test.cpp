// The timer from the system counter: DIV as its upper byte, TIMA's steps on
// the falling edges of the selected bit, the edges that DIV and TAC writes
// make, the overflow's M-cycle of 0 and the reload after it with the TIMA
// and TMA writes that meet them, the counter carried across the line's end,
// and the timer seen from running code, in long slices and asleep.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/timer.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

// The counter at value at cycle 0, TIMA and TMA as given, TAC written.
void timer_at(uint16_t counter, uint8_t tac, uint8_t tima = 0, uint8_t tma = 0) {
    cpu_boot();
    system_counter_base = counter;
    tima_synced_at = 0;
    io_regs[IO_TIMA] = tima;
    io_regs[IO_TMA] = tma;
    timer_tac_write(0, tac);
}

TEST(Timer, CartridgeStartsWithTheBootRomsCounter) {
    for (bool colour : {false, true}) {
        boot_blank(0x00, colour);
        uint32_t now = cpu_regs.cycle_counter;
        EXPECT_EQ(system_counter(now), colour ? 0x0000 : 0xABCC);
        EXPECT_EQ(bus_read8(0xFF04), colour ? 0x00 : 0xAB);
    }
}

// DIV is the counter's upper byte at the cycle of the read, at either speed
// (the counter follows the CPU's clock).
TEST(Timer, DivIsTheUpperByteOfTheCounter) {
    timer_at(0xABCC, 0x00);
    const std::pair<uint32_t, uint8_t> reads[] = {{0, 0xAB}, {0x33, 0xAB}, {0x34, 0xAC}, {0x134, 0xAD}};
    for (auto [cycle, div] : reads) {
        cpu_regs.cycle_counter = cycle;
        EXPECT_EQ(bus_read8(0xFF04), div) << "cycle " << cycle;
    }
}

// Any byte written to DIV clears the whole counter: DIV steps 256 cycles
// after the write, and TIMA's clock starts a fresh period.
TEST(Timer, DivWriteClearsTheWholeCounter) {
    timer_at(0x12F0, 0x05, 0x10);
    cpu_regs.cycle_counter = 100;
    bus_write8(0xFF04, 0x37);
    EXPECT_EQ(tima_synced_at, 100u);
    uint8_t tima_at_write = io_regs[IO_TIMA];
    const std::tuple<uint32_t, uint8_t, uint8_t> reads[] = {
        {100 + 15, 0x00, 0}, {100 + 16, 0x00, 1}, {100 + 255, 0x00, 15}, {100 + 256, 0x01, 16}};
    for (auto [cycle, div, steps] : reads) {
        cpu_regs.cycle_counter = cycle;
        EXPECT_EQ(bus_read8(0xFF04), div) << "cycle " << cycle;
        EXPECT_EQ(bus_read8(0xFF05), tima_at_write + steps) << "cycle " << cycle;
    }
}

// TIMA steps when the counter passes a multiple of the period: TAC 00 bit
// 9 (1024), 01 bit 3 (16), 10 bit 5 (64), 11 bit 7 (256).
TEST(Timer, TimaStepsOnTheFallingEdgesOfTheSelectedBit) {
    const std::pair<uint8_t, uint32_t> periods[] = {{0x04, 1024}, {0x05, 16}, {0x06, 64}, {0x07, 256}};
    for (auto [tac, period] : periods) {
        timer_at(0x0000, tac, 0x00);
        for (uint32_t cycle : {period - 4, period, 3 * period - 4, 3 * period, 5 * period + 8}) {
            cpu_regs.cycle_counter = cycle;
            EXPECT_EQ(bus_read8(0xFF05), cycle / period) << "TAC " << int(tac) << " cycle " << cycle;
        }
    }
}

// A write that takes the selected input from 1 to 0 is a falling edge.
struct edge_case {
    const char* name;
    bool colour;
    uint16_t counter;  // at the write
    uint8_t tac_before;
    uint16_t write_address;
    uint8_t value;
    uint8_t steps;
};

const edge_case edge_cases[] = {
    {"DIV write with bit 3 set", false, 0x0008, 0x05, 0xFF04, 0x00, 1},
    {"DIV write with bit 3 clear", false, 0x0004, 0x05, 0xFF04, 0x00, 0},
    {"DIV write, timer disabled", false, 0x0008, 0x01, 0xFF04, 0x00, 0},
    {"TAC to another bit that is 0", false, 0x0008, 0x05, 0xFF07, 0x06, 1},
    {"TAC to another bit that is 1", false, 0x0028, 0x05, 0xFF07, 0x06, 0},
    {"TAC disabled while the bit is 1", false, 0x0008, 0x05, 0xFF07, 0x01, 1},
    {"TAC disabled while the bit is 0", false, 0x0004, 0x05, 0xFF07, 0x01, 0},
    {"colour: TAC disabled while the bit is 1", true, 0x0008, 0x05, 0xFF07, 0x01, 0},
    {"colour: TAC to another bit that is 0", true, 0x0008, 0x05, 0xFF07, 0x06, 1},
    {"TAC enabled: no edge", false, 0x0008, 0x01, 0xFF07, 0x05, 0},
};

TEST(Timer, WritesThatEndAHighInputStepTima) {
    for (const edge_case& c : edge_cases) {
        cpu_boot({}, c.colour);
        system_counter_base = static_cast<uint16_t>(c.counter - 40);
        tima_synced_at = 0;
        io_regs[IO_TIMA] = 0x20;
        timer_tac_write(0, c.tac_before);
        cpu_regs.cycle_counter = 40;
        uint8_t before = bus_read8(0xFF05);
        bus_write8(c.write_address, c.value);
        EXPECT_EQ(bus_read8(0xFF05), before + c.steps) << c.name;
    }
}

// TIMA overflows at an edge at cycle 32 (TAC 01, counter 0 at cycle 0): it
// reads 0 in that M-cycle, and TMA with the interrupt requested from the
// next one on.
TEST(Timer, OverflowReadsZeroForOneMachineCycle) {
    const std::tuple<uint32_t, uint8_t, bool> reads[] = {
        {28, 0xFF, false}, {32, 0x00, false}, {35, 0x00, false}, {36, 0x80, true}, {44, 0x80, true}};
    for (auto [cycle, tima, requested] : reads) {
        timer_at(0x0000, 0x05, 0xFE, 0x80);
        cpu_regs.cycle_counter = cycle;
        EXPECT_EQ(bus_read8(0xFF05), tima) << "cycle " << cycle;
        EXPECT_EQ((bus_read8(0xFF0F) & INT_TIMER) != 0, requested) << "cycle " << cycle;
    }
}

// Writes in the two M-cycles after that overflow: in the one of 0 a TIMA
// write calls off the reload and its interrupt; in the one of the reload a
// TIMA write is lost and a TMA write reaches TIMA as well.
struct reload_write_case {
    const char* name;
    uint32_t cycle;
    uint16_t address;
    uint8_t tima_after, tma_after;
    bool requested;
};

const reload_write_case reload_write_cases[] = {
    {"TIMA written before the overflow", 28, 0xFF05, 0x56, 0x80, false},
    {"TIMA written while it reads 0", 32, 0xFF05, 0x55, 0x80, false},
    {"TIMA written at the reload", 36, 0xFF05, 0x80, 0x80, true},
    {"TIMA written after the reload", 40, 0xFF05, 0x55, 0x80, true},
    {"TMA written while TIMA reads 0", 32, 0xFF06, 0x55, 0x55, true},
    {"TMA written at the reload", 36, 0xFF06, 0x55, 0x55, true},
    {"TMA written after the reload", 40, 0xFF06, 0x80, 0x55, true},
};

TEST(Timer, WritesAroundTheReload) {
    for (const reload_write_case& c : reload_write_cases) {
        timer_at(0x0000, 0x05, 0xFE, 0x80);
        cpu_regs.cycle_counter = c.cycle;
        bus_write8(c.address, 0x55);
        cpu_regs.cycle_counter = 44;  // before the next step
        EXPECT_EQ(bus_read8(0xFF05), c.tima_after) << c.name;
        EXPECT_EQ(bus_read8(0xFF06), c.tma_after) << c.name;
        EXPECT_EQ((bus_read8(0xFF0F) & INT_TIMER) != 0, c.requested) << c.name;
    }
}

// Steps counted at once across many overflows reload each time and count
// on from TMA.
TEST(Timer, CountsAcrossOverflowsAtOnce) {
    timer_at(0x0000, 0x05, 0xF0, 0xF8);
    cpu_regs.cycle_counter = 16 * (16 + 8 + 8 + 3);  // three overflows, then 3 steps
    EXPECT_EQ(bus_read8(0xFF05), 0xFB);
    EXPECT_EQ(bus_read8(0xFF0F) & INT_TIMER, INT_TIMER);
}

// The line's end takes its length off every time: the counter goes on as
// if the line had not ended.
TEST(Timer, CounterRunsOnAcrossTheLineEnd) {
    timer_at(0x0000, 0x05, 0x00);
    cpu_regs.cycle_counter = 460;
    uint8_t div = bus_read8(0xFF04);
    cpu_line_end(456);
    EXPECT_EQ(cpu_regs.cycle_counter, 4u);
    EXPECT_EQ(bus_read8(0xFF04), div);
    EXPECT_EQ(system_counter(4), 460);
    cpu_regs.cycle_counter = 4 + 20;
    EXPECT_EQ(bus_read8(0xFF05), 480 / 16);
}

// A whole frame asleep, in the slices of the scanline loop, at both speeds:
// TIMA makes one step per period of the cycles that passed, and DIV one per
// 256.  TMA 0 makes TIMA the step count modulo 256 across its overflows.
TEST(Timer, HaltedFrameCountsEveryStep) {
    for (uint32_t shift : {0u, 1u}) {
        for (auto [tac, period] : {std::pair{0x04, 1024u}, {0x05, 16u}, {0x06, 64u}, {0x07, 256u}}) {
            cpu_boot({0x76});
            system_counter_base = 0;
            timer_tac_write(0, static_cast<uint8_t>(tac));
            uint32_t cycles = 0;
            for (int line = 0; line < 154; ++line) {
                for (uint32_t target : {204u, 285u, 456u}) run_to(target << shift);
                cycles += 456u << shift;
                cpu_line_end(456u << shift);
            }
            ASSERT_EQ(cpu_regs.halted, 1);
            SCOPED_TRACE(testing::Message() << "TAC " << std::hex << tac << " speed shift " << shift);
            uint32_t now = cpu_regs.cycle_counter;
            uint32_t steps = (cycles + now) / period;
            EXPECT_EQ(bus_read8(0xFF05), steps % 256);
            EXPECT_EQ(bus_read8(0xFF04), ((cycles + now) >> 8) % 256);
            EXPECT_EQ(io_regs[IO_IF] & INT_TIMER, steps >= 256 ? INT_TIMER : 0);
        }
    }
}

// The loop stops only at the timer's interrupt request; running code must
// see the same DIV and TIMA as when every instruction is its own slice.
// Each program stores what it reads at HL+.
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
    // which starts and stops TIMA mid-slice, then TIMA and DIV read at once.
    {"TAC rewritten",
     {0xF0, 0x04, 0xE6, 0x07, 0xE0, 0x07, 0xF0, 0x05, 0x22, 0xF0, 0x04, 0x22, 0x18, 0xF2}},
};

std::vector<uint8_t> record(const recording_program& program, bool one_slice_per_instruction) {
    cpu_boot(program.code);
    cpu_regs.H = 0xC1, cpu_regs.L = 0x00;
    bus_write8(0xFF06, 0xF0);  // TMA: frequent overflows
    bus_write8(0xFF07, 0x05);
    for (int line = 0; line < 154; ++line) {
        if (one_slice_per_instruction) {
            for (uint32_t end = cpu_regs.cycle_counter + 456; cpu_regs.cycle_counter < end;) cpu_run(cpu_regs.cycle_counter + 1);
        } else {
            for (uint32_t target : {204u, 285u, 456u}) run_to(target);
        }
        cpu_line_end(456);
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

// An instruction reads DIV in its own M-cycle: after 13 NOPs (52 cycles)
// LDH A,(DIV) reads in its third M-cycle, at cycle 60.
TEST(Timer, RunningCodeReadsDivAtItsAccessCycle) {
    std::vector<uint8_t> code(15, 0x00);
    code[13] = 0xF0;
    code[14] = 0x04;
    for (uint16_t start : {0x00C4, 0x00C3}) {
        cpu_boot(code);
        system_counter_base = start;  // 0xC4 + 60 = 0x100: DIV 1 exactly at the read
        run_to(60);
        EXPECT_EQ(cpu_regs.A, start == 0x00C4 ? 1 : 0) << "counter at cycle 0: " << start;
    }
}

}  // namespace
