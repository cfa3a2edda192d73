// What a slice of many instructions must keep from the steps after every
// instruction: an interrupt made due by code writing IE or IF is entered
// right after the writing instruction, DIV read by code while TIMA is
// stopped (so the loop stops only at the slice's end) shows what a slice
// per instruction shows, and a wait for an interrupt (a jump to itself, or
// HALT), which a long slice passes over at once, ends at the M-cycle the
// steps end it in.
#include <gtest/gtest.h>

#include <initializer_list>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/cpu_sleep.h"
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

// Lines of 456 cycles, each run as one slice per instruction, or as slices
// to the targets given, as the scanline runs them: a halted CPU that
// nothing wakes before a target sleeps to it without a run.
void run_lines(int lines, bool each_instruction_a_slice, std::initializer_list<uint32_t> targets) {
    for (int line = 0; line < lines; ++line) {
        if (each_instruction_a_slice) {
            while (cpu_regs.cycle_counter < 456) run_to(cpu_regs.cycle_counter + 1);
        } else {
            for (uint32_t target : targets)
                if (!cpu_sleeps_through(target)) run_to(target);
        }
        cpu_line_end(456);
    }
}

// XOR A; LDH (TAC),A stops TIMA; then LDH A,(DIV); LD (HL+),A; JR back.
// Returns the DIV values the program stored over 154 lines.
std::vector<uint8_t> divider_readings(bool each_instruction_a_slice) {
    cpu_boot({0xAF, 0xE0, 0x07, 0xF0, 0x04, 0x22, 0x18, 0xFB});
    bus_write8(0xFF07, 0x05);  // running at first: the program's write stops it
    cpu_regs.H = 0xC1, cpu_regs.L = 0x00;
    system_counter_base = 0x59;
    run_lines(154, each_instruction_a_slice, {204, 285, 456});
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

// The machine after a wait for the timer's interrupt, which the program
// takes with IME set (the vector's blank ROM runs NOPs from there): where
// the CPU stands tells the M-cycle the wait ended in.
struct wait_outcome {
    uint16_t pc, sp;
    uint32_t cycles;
    uint8_t interrupt_flags;
    bool operator==(const wait_outcome&) const = default;
};

void PrintTo(const wait_outcome& o, std::ostream* out) {
    *out << "PC " << o.pc << " SP " << o.sp << " counter " << o.cycles << " IF " << int{o.interrupt_flags};
}

struct wait_case {
    const char* name;
    std::vector<uint8_t> program;
    uint8_t tima;  // TIMA at the start: how soon it overflows, at 16 cycles a step
};

const wait_case wait_cases[] = {
    {"JR to itself", {0x18, 0xFE}, 0xF3},
    {"JP to itself", {0xC3, 0x00, 0xC0}, 0xE1},
    {"HALT", {0x76, 0x00}, 0xF7},
    {"HALT, the request near the second slice's end", {0x76, 0x00}, 0xF1},
    {"JR to itself, no interrupt within the lines", {0x18, 0xFE}, 0x00},
};

// phase: the timer's counter at the start, which moves the overflow across
// the 16 cycles of a step (and so across a slice's end).
wait_outcome wait_for_timer(const wait_case& c, uint16_t phase, bool each_instruction_a_slice) {
    cpu_boot(c.program);
    system_counter_base = phase;
    bus_write8(0xFF07, 0x05);  // TIMA on, a step every 16 cycles
    bus_write8(0xFF05, c.tima);
    ie_register = INT_TIMER;
    ime = 1;
    run_lines(3, each_instruction_a_slice, {80, 255, 456});  // a visible line's, 3 cycles of scrolling
    return {cpu_regs.PC, cpu_regs.SP, cpu_regs.cycle_counter, io_regs[IO_IF]};
}

TEST(Slice, AWaitForAnInterruptEndsInTheMCycleOfSingleInstructions) {
    for (const wait_case& c : wait_cases)
        for (uint16_t phase = 0; phase < 16; ++phase) {
            wait_outcome single = wait_for_timer(c, phase, true);
            wait_outcome sliced = wait_for_timer(c, phase, false);
            EXPECT_EQ(sliced, single) << c.name << ", phase " << phase;
            if (c.tima) {
                EXPECT_EQ(single.sp, TEST_STACK - 2) << c.name << ": the interrupt was taken";
                EXPECT_GT(single.pc, 0x0050) << c.name;
            } else {
                EXPECT_EQ(single.pc, PROGRAM_START) << c.name << ": still waiting";
            }
        }
}

}  // namespace
