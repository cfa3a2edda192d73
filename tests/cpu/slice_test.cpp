// What a slice of many instructions must keep from the steps after every
// instruction: an interrupt made due by code writing IE or IF is entered
// right after the writing instruction, and DIV read by code while TIMA is
// stopped (so the loop stops only at the slice's end) shows what a slice
// per instruction shows.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/timer.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct due_by_write_case {
    const char* name;
    uint8_t register_low;  // LDH (n),A: 0xFF for IE, 0x0F for IF
    uint8_t if_before, ie_before, ime_before;
    bool entered;
};

const due_by_write_case due_by_write_cases[] = {
    {"IE written with VBlank waiting", 0xFF, INT_VBLANK, 0, 1, true},
    {"IF written with VBlank enabled", 0x0F, 0, INT_VBLANK, 1, true},
    {"IE written with IME clear", 0xFF, INT_VBLANK, 0, 0, false},
};

// NOP, NOP, LDH (n),A with A = 1, then NOPs: the whole line is one slice.
TEST(Slice, InterruptMadeDueByAWriteIsEnteredAfterThatInstruction) {
    for (const due_by_write_case& c : due_by_write_cases) {
        cpu_boot({0x00, 0x00, 0xE0, c.register_low, 0x00, 0x00, 0x00, 0x00});
        cpu_regs.A = 0x01;
        io_regs[IO_IF] = c.if_before;
        ie_register = c.ie_before;
        ime = c.ime_before;
        run_to(456);
        if (c.entered) {
            EXPECT_EQ(cpu_regs.SP, TEST_STACK - 2) << c.name;
            EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 4) << c.name << ": the address after LDH";
            EXPECT_EQ(io_regs[IO_IF] & INT_VBLANK, 0) << c.name;
            EXPECT_EQ(ime, 0) << c.name;
        } else {
            EXPECT_EQ(cpu_regs.SP, TEST_STACK) << c.name;
            EXPECT_EQ(io_regs[IO_IF], INT_VBLANK) << c.name;
        }
    }
}

// XOR A; LDH (TAC),A stops TIMA; then LDH A,(DIV); LD (HL+),A; JR back.
// Returns the DIV values the program stored over 154 lines.
std::vector<uint8_t> divider_readings(bool each_instruction_a_slice) {
    cpu_boot({0xAF, 0xE0, 0x07, 0xF0, 0x04, 0x22, 0x18, 0xFB});
    bus_write8(0xFF07, 0x05);  // running at first: the program's write stops it
    cpu_regs.H = 0xC1, cpu_regs.L = 0x00;
    system_counter_base = 0x59;
    for (int line = 0; line < 154; ++line) {
        if (each_instruction_a_slice) {
            while (cpu_regs.cycle_counter < 456) run_to(cpu_regs.cycle_counter + 1);
        } else {
            for (uint32_t target : {204u, 285u, 456u}) run_to(target);
        }
        cpu_line_end(456);
    }
    std::vector<uint8_t> seen;
    for (uint16_t address = 0xC100; address < static_cast<uint16_t>(cpu_regs.H << 8 | cpu_regs.L); ++address)
        seen.push_back(bus_read8(address));
    return seen;
}

TEST(Slice, DividerReadInALongRunMatchesSingleInstructions) {
    std::vector<uint8_t> single = divider_readings(true);
    std::vector<uint8_t> whole = divider_readings(false);
    ASSERT_GT(single.size(), 2000u);
    EXPECT_EQ(whole, single);
    EXPECT_EQ(io_regs[IO_TAC], 0x00);
    size_t steps = 0;
    for (size_t i = 1; i < single.size(); ++i) steps += single[i] != single[i - 1];
    EXPECT_GT(steps, 250u) << "DIV steps once per 256 cycles, about 274 times in 154 lines";
}

}  // namespace
