// Interrupt service at the end of an instruction (priority, IF and IME
// afterwards), the one-instruction delays of EI and RETI, DI that still lets
// a pending interrupt in, and requests serviced at the moment they are made.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

void pending(uint8_t requested, uint8_t enabled, uint8_t master) {
    io_regs[IO_IF] = requested;
    ie_register = enabled;
    ime = master;
}

struct priority_case {
    uint8_t pending;
    uint16_t vector;  // 0: nothing is serviced
    uint8_t if_after;
};

const priority_case priority_cases[] = {
    {0x1F, 0x0040, 0x1E}, {0x1E, 0x0048, 0x1C}, {0x1C, 0x0050, 0x18}, {0x18, 0x0058, 0x10},
    {0x14, 0x0050, 0x10}, {0x10, 0x0060, 0x00}, {0x08, 0x0058, 0x00}, {0xE8, 0x0058, 0xE0},
    {0xE0, 0, 0xE0},
};

TEST(CpuInterrupts, LowestPendingBitIsServicedAfterTheInstruction) {
    for (const priority_case& c : priority_cases) {
        cpu_boot({0x00});
        pending(c.pending, 0xFF, 1);
        run_one();
        SCOPED_TRACE(testing::Message() << "pending " << std::hex << int(c.pending));
        EXPECT_EQ(io_regs[IO_IF], c.if_after);
        if (c.vector) {
            EXPECT_EQ(cpu_regs.PC, c.vector);
            EXPECT_EQ(ime, 0);
            EXPECT_EQ(cpu_regs.SP, TEST_STACK - 2);
            EXPECT_EQ(bus_read16(TEST_STACK - 2), PROGRAM_START + 1);
        } else {
            EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1);
            EXPECT_EQ(ime, 1);
        }
    }
}

TEST(CpuInterrupts, NothingIsServicedWithImeClearOrTheSourceDisabled) {
    for (auto [enabled, master] : {std::pair{0x1F, 0}, std::pair{0x00, 1}}) {
        cpu_boot({0x00});
        pending(0x1F, static_cast<uint8_t>(enabled), static_cast<uint8_t>(master));
        run_one();
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 1);
        EXPECT_EQ(io_regs[IO_IF], 0x1F);
    }
}

// Each step: the PC after one instruction and IME then.
struct delay_case {
    const char* name;
    std::vector<uint8_t> program;
    uint8_t ime_before;
    std::vector<std::pair<uint16_t, uint8_t>> steps;
    uint16_t pushed;  // return address on the stack after the entry
};

const delay_case delay_cases[] = {
    // EI: IME becomes 1 at its end; the interrupt comes after the next one.
    {"EI then NOP", {0xFB, 0x00, 0x00}, 0, {{0xC001, 1}, {0x0040, 0}}, 0xC002},
    // DI: its own check still sees IME 1.
    {"DI", {0xF3, 0x00}, 1, {{0x0040, 0}}, 0xC001},
    // EI with IME already 1: serviced in EI's check, IME set again after.
    {"EI with IME set", {0xFB, 0x00}, 1, {{0x0040, 1}}, 0xC001},
    // RETI (to 0xC010) enables like EI.
    {"RETI", {0xD9}, 0, {{0xC010, 1}, {0x0040, 0}}, 0xC011},
};

TEST(CpuInterrupts, EiDiRetiDelays) {
    for (const delay_case& c : delay_cases) {
        cpu_boot(c.program);
        load_bytes(0xC010, {0x00});
        load_bytes(TEST_STACK, {0x10, 0xC0});
        pending(INT_VBLANK, INT_VBLANK, c.ime_before);
        for (auto [pc, master] : c.steps) {
            run_one();
            EXPECT_EQ(cpu_regs.PC, pc) << c.name;
            EXPECT_EQ(ime, master) << c.name;
        }
        EXPECT_EQ(bus_read16(cpu_regs.SP), c.pushed) << c.name;
        EXPECT_EQ(io_regs[IO_IF], 0) << c.name;
    }
}

TEST(CpuInterrupts, DiLeavesImeClearWithNothingPending) {
    cpu_boot({0xF3, 0x00});
    ime = 1;
    run_one();
    EXPECT_EQ(ime, 0);
    EXPECT_EQ(di_pending, 0);
}

TEST(CpuInterrupts, RequestIsServicedAtOnceWhenEnabled) {
    cpu_boot();
    cpu_regs.PC = 0x1234;
    cpu_regs.halted = 1;
    pending(0, INT_STAT, 1);
    request_interrupt(INT_STAT, 0x0048);
    EXPECT_EQ(cpu_regs.PC, 0x0048);
    EXPECT_EQ(bus_read16(cpu_regs.SP), 0x1234);
    EXPECT_EQ(io_regs[IO_IF], 0);
    EXPECT_EQ(ime, 0);
    EXPECT_EQ(cpu_regs.halted, 0);
}

TEST(CpuInterrupts, RequestWaitsInIfOtherwise) {
    for (auto [enabled, master] : {std::pair{INT_STAT, 0}, std::pair{INT_VBLANK, 1}}) {
        cpu_boot();
        pending(0, static_cast<uint8_t>(enabled), static_cast<uint8_t>(master));
        request_interrupt(INT_STAT, 0x0048);
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START);
        EXPECT_EQ(io_regs[IO_IF], INT_STAT);
    }
}

// Entry pushes the low byte to SP first: with SP = 0x0001 that is IE, then
// the high byte goes to ROM address 0, where it is ignored.
TEST(CpuInterrupts, EntryWithTheStackAtTheTop) {
    cpu_boot();
    cpu_regs.SP = 0x0001;
    cpu_regs.PC = 0x1234;
    bus_log_start({0x0, 0xF});
    cpu_enter_interrupt(0x0050);
    EXPECT_EQ(bus_log(), (std::vector<bus_access>{{'w', 0xFFFF, 0x34}, {'w', 0x0000, 0x12}}));
    EXPECT_EQ(cpu_regs.SP, 0xFFFF);
    EXPECT_EQ(cpu_regs.PC, 0x0050);
    EXPECT_EQ(ie_register, 0x34);
}

TEST(CpuInterrupts, RstPushesTheNextAddressAndLeavesImeAlone) {
    cpu_boot({0xEF});
    ime = 1;
    cpu_regs.halted = 0;
    EXPECT_EQ(run_one(), 16u);
    EXPECT_EQ(cpu_regs.PC, 0x0028);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 1);
    EXPECT_EQ(ime, 1);
}

}  // namespace
