// Interrupt dispatch between instructions (priority, IF and IME afterwards,
// its five M-cycles and the push that can cancel it), the delay of EI, DI
// and RETI that take effect at once, and requests that wait for the end of
// the instruction in progress.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/cpu_ops.h"
#include "cpu/timer.h"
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

// A request pending as a slice starts is dispatched before its first
// instruction, in 20 cycles.
TEST(CpuInterrupts, LowestPendingBitIsDispatched) {
    for (const priority_case& c : priority_cases) {
        cpu_boot({0x00});
        pending(c.pending, 0xFF, 1);
        uint32_t cycles = run_one();
        SCOPED_TRACE(testing::Message() << "pending " << std::hex << int(c.pending));
        EXPECT_EQ(io_regs[IO_IF], c.if_after);
        if (c.vector) {
            EXPECT_EQ(cycles, 20u);
            EXPECT_EQ(cpu_regs.PC, c.vector);
            EXPECT_EQ(ime, 0);
            EXPECT_EQ(cpu_regs.SP, TEST_STACK - 2);
            EXPECT_EQ(bus_read16(TEST_STACK - 2), PROGRAM_START);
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

// Each step: the PC after one slice (run_one) and IME then.  VBlank is
// requested before the step numbered request_before.
struct delay_case {
    const char* name;
    std::vector<uint8_t> program;
    uint8_t ime_before;
    size_t request_before;
    std::vector<std::pair<uint16_t, uint8_t>> steps;
    uint16_t pushed;  // return address on the stack after the dispatch; 0: none
};

const delay_case delay_cases[] = {
    // EI: IME becomes 1 after the next instruction, and the dispatch follows.
    {"EI, request before it", {0xFB, 0x00, 0x00}, 0, 0, {{0xC001, 0}, {0x0040, 0}}, 0xC002},
    {"EI, request after it", {0xFB, 0x00, 0x00}, 0, 1, {{0xC001, 0}, {0x0040, 0}}, 0xC002},
    // EI, EI: the second does not put the first off again.
    {"EI then EI", {0xFB, 0xFB, 0x00}, 0, 0, {{0xC001, 0}, {0x0040, 0}}, 0xC002},
    // EI, DI: the EI is called off.
    {"EI then DI", {0xFB, 0xF3, 0x00}, 0, 0, {{0xC001, 0}, {0xC002, 0}, {0xC003, 0}}, 0},
    // RETI (to 0xC010) enables at once: the dispatch follows it.
    {"RETI", {0xD9}, 0, 0, {{0x0040, 0}}, 0xC010},
    // With IME set, a request is taken at the next boundary.
    {"NOP with IME set", {0x00, 0x00}, 1, 1, {{0xC001, 1}, {0x0040, 0}}, 0xC001},
};

TEST(CpuInterrupts, EiDelayDiAndRetiAtOnce) {
    for (const delay_case& c : delay_cases) {
        cpu_boot(c.program);
        load_bytes(0xC010, {0x00});
        load_bytes(TEST_STACK, {0x10, 0xC0});
        pending(0, INT_VBLANK, c.ime_before);
        for (size_t step = 0; step < c.steps.size(); ++step) {
            if (step == c.request_before) io_regs[IO_IF] = INT_VBLANK;
            run_one();
            EXPECT_EQ(cpu_regs.PC, c.steps[step].first) << c.name << ", step " << step;
            EXPECT_EQ(ime, c.steps[step].second) << c.name << ", step " << step;
        }
        if (c.pushed) {
            EXPECT_EQ(bus_read16(cpu_regs.SP), c.pushed) << c.name;
            EXPECT_EQ(io_regs[IO_IF], 0) << c.name;
        } else {
            EXPECT_EQ(io_regs[IO_IF], INT_VBLANK) << c.name;
        }
    }
}

// A request that comes in DI's own M-cycle (the timer's, at cycle 8 here:
// the counter at 12 at cycle 0, TIMA overflowing at 4) is not taken after
// DI; after a NOP in its place it is.
TEST(CpuInterrupts, DiTakesEffectAtOnce) {
    for (uint8_t second : {0x00, 0xF3}) {
        cpu_boot({0x00, second, 0x00});
        system_counter_base = 12;
        bus_write8(0xFF05, 0xFF);
        bus_write8(0xFF07, 0x05);
        pending(0, INT_TIMER, 1);
        run_to(12);
        if (second == 0xF3) {
            EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 3);
            EXPECT_EQ(io_regs[IO_IF], INT_TIMER);
        } else {
            EXPECT_EQ(cpu_regs.PC, 0x0050);
            EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 2);
            EXPECT_EQ(cpu_regs.cycle_counter, 8u + 20u);
        }
    }
}

// A request made in the middle of an instruction (here by the LCD, or a
// device, between its accesses) waits for the instruction's end.
TEST(CpuInterrupts, RequestWaitsForTheEndOfTheInstruction) {
    cpu_boot();
    cpu_regs.PC = 0x1234;
    pending(0, INT_STAT, 1);
    request_interrupt(INT_STAT);
    EXPECT_EQ(cpu_regs.PC, 0x1234);
    EXPECT_EQ(io_regs[IO_IF], INT_STAT);
    EXPECT_EQ(cpu_attention, 1);
}

TEST(CpuInterrupts, RequestWaitsInIfOtherwise) {
    for (auto [enabled, master] : {std::pair{INT_STAT, 0}, std::pair{INT_VBLANK, 1}}) {
        cpu_boot();
        pending(0, static_cast<uint8_t>(enabled), static_cast<uint8_t>(master));
        request_interrupt(INT_STAT);
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START);
        EXPECT_EQ(io_regs[IO_IF], INT_STAT);
    }
}

// The dispatch pushes the high byte first and chooses the interrupt only
// after it.  With SP 0x0000 the high byte lands on IE: one that clears the
// bit of the interrupt being taken leaves none, and the CPU goes to 0x0000
// with IME clear and IF as it was; one that keeps another request enabled
// sends it to that one's vector.  The low byte's write to IE (SP 0x0001)
// comes too late to change anything.
struct cancel_case {
    const char* name;
    uint16_t sp;
    uint16_t pc;
    uint8_t requested;
    uint16_t vector;
    uint8_t if_after;
};

const cancel_case cancel_cases[] = {
    {"high byte clears the timer's bit", 0x0000, 0x0200, INT_TIMER, 0x0000, INT_TIMER},
    {"high byte keeps the timer's bit", 0x0000, 0x0400, INT_TIMER, 0x0050, 0x00},
    {"high byte leaves only the joypad", 0x0000, 0x1000, INT_TIMER | INT_JOYPAD, 0x0060, INT_TIMER},
    {"low byte clears the bit: too late", 0x0001, 0x1200, INT_TIMER, 0x0050, 0x00},
};

TEST(CpuInterrupts, PushOfTheHighByteCanCancelTheDispatch) {
    for (const cancel_case& c : cancel_cases) {
        cpu_boot();
        cpu_regs.SP = c.sp;
        cpu_regs.PC = c.pc;
        pending(c.requested, INT_TIMER | INT_JOYPAD, 1);
        bus_log_start({0x0, 0xF});
        EXPECT_EQ(run_one(), 20u) << c.name;
        EXPECT_EQ(cpu_regs.PC, c.vector) << c.name;
        EXPECT_EQ(io_regs[IO_IF], c.if_after) << c.name;
        EXPECT_EQ(ime, 0) << c.name;
        EXPECT_EQ(cpu_regs.SP, static_cast<uint16_t>(c.sp - 2)) << c.name;
        uint16_t high_at = static_cast<uint16_t>(c.sp - 1), low_at = static_cast<uint16_t>(c.sp - 2);
        EXPECT_EQ(bus_log(), (std::vector<bus_access>{{'w', high_at, static_cast<uint8_t>(c.pc >> 8)},
                                                      {'w', low_at, static_cast<uint8_t>(c.pc)}}))
            << c.name;
    }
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
