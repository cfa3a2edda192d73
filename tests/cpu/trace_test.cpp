// The trace line and its countdown (a CB instruction uses two counts and
// prints one line), and the undefined opcodes: their line, and a CPU that
// runs nothing afterwards while slices still pass.
#include <gtest/gtest.h>

#include <fstream>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

// Each register gets a different value, so a trace line that swaps two of them fails the
// comparison. F takes 0xF5, with its low four bits set, to show that the line prints the raw byte.
// PC and SP are left as cpu_boot set them.
void set_known_registers() {
    cpu_regs.A = 0x12, cpu_regs.B = 0x34, cpu_regs.C = 0x56, cpu_regs.D = 0x78;
    cpu_regs.E = 0x9A, cpu_regs.H = 0xBC, cpu_regs.L = 0xDE, cpu_regs.F = 0xF5;
}

// INC A tells the two moments apart: the line must show A=12, while A holds 0x13 once the
// instruction is done.
TEST(CpuTrace, LineShowsTheStateBeforeTheInstruction) {
    cpu_boot({0x3C});
    set_known_registers();
    trace_countdown = 1;
    std::string err = capture_stderr([] { run_one(); });
    EXPECT_EQ(err, "PC=C000: A=12, B=34, C=56, D=78, E=9A, H=BC, L=DE, F=F5, SP=DFF0, opcode=3C\n");
    EXPECT_EQ(trace_countdown, 0);
    EXPECT_EQ(cpu_regs.A, 0x13);
}

// SP is padded to two digits, not four, so 0x0005 prints as 05 while 0xDFF0 takes four.
TEST(CpuTrace, SmallStackPointerPrintsTwoDigits) {
    cpu_boot({0x00});
    cpu_regs.SP = 0x0005;
    trace_countdown = 1;
    EXPECT_EQ(capture_stderr([] { run_one(); }),
              "PC=C000: A=00, B=00, C=00, D=00, E=00, H=00, L=00, F=00, SP=05, opcode=00\n");
}

struct countdown_case {
    const char* name;
    std::vector<uint8_t> program;
    int32_t countdown;
    // Calls of run_one; a CB opcode with its second byte is one call.
    int instructions;
    std::vector<std::string> opcodes_printed;
    int32_t countdown_after;
};

// With a countdown of 3, CB 37 takes it to 1, 3C prints the last line and takes it to 0, and the
// NOP prints nothing. With a countdown of 1, CB still prints but the count stops at 0 instead of
// going below it.
const countdown_case countdown_cases[] = {
    {"one line for one count", {0x00, 0x00, 0x00}, 1, 3, {"00"}, 0},
    {"two counts, two lines", {0x00, 0x3C, 0x00}, 2, 3, {"00", "3C"}, 0},
    {"CB uses two counts", {0xCB, 0x37, 0x00}, 2, 2, {"CB"}, 0},
    {"CB with three counts", {0xCB, 0x37, 0x00}, 3, 1, {"CB"}, 1},
    {"CB then one more line", {0xCB, 0x37, 0x3C, 0x00}, 3, 3, {"CB", "3C"}, 0},
    {"CB with one count", {0xCB, 0x37, 0x00}, 1, 2, {"CB"}, 0},
    {"no count, no line", {0x00}, 0, 1, {}, 0},
};

TEST(CpuTrace, CountdownDecidesHowManyLines) {
    for (const countdown_case& c : countdown_cases) {
        cpu_boot(c.program);
        trace_countdown = c.countdown;
        std::string err = capture_stderr([&] {
            for (int i = 0; i < c.instructions; ++i) run_one();
        });
        std::vector<std::string> printed;
        // The two opcode digits start 7 characters on, past "opcode=".
        for (size_t at = err.find("opcode="); at != std::string::npos; at = err.find("opcode=", at + 1))
            printed.push_back(err.substr(at + 7, 2));
        EXPECT_EQ(printed, c.opcodes_printed) << c.name;
        EXPECT_EQ(trace_countdown, c.countdown_after) << c.name;
    }
}

TEST(CpuTrace, NothingIsWrittenToTheTraceFile) {
    cpu_boot({0x00});
    trace_countdown = 1;
    capture_stderr([] { run_one(); });
    // The trace is closed before the file is read, so that output still held in a buffer would
    // show up.
    cpu_close_trace();
    std::ifstream file("gbz80.txt");
    ASSERT_TRUE(file.good());
    EXPECT_EQ(file.peek(), std::ifstream::traits_type::eof());
}

constexpr uint8_t undefined_opcodes[] = {0xD3, 0xDB, 0xDD, 0xE3, 0xE4, 0xEB, 0xEC, 0xED, 0xF4, 0xFC, 0xFD};

// The slice that meets the opcode returns with the counter still at 8, short of its target of 100.
// The INC A behind the opcode must not run. Each pass relies on cpu_boot to revive the CPU that
// the last one stopped.
TEST(CpuUndefined, PrintsItsLineAndStops) {
    for (uint8_t op : undefined_opcodes) {
        cpu_boot({op, 0x3C});
        set_known_registers();
        cpu_regs.cycle_counter = 8;
        std::string err = capture_stderr([] { run_to(100); });
        char expected[96];
        std::snprintf(expected, sizeof expected,
                      "PC=C000: A=12, B=34, C=56, D=78, E=9A, H=BC, L=DE, F=F5, SP=DFF0, opcode=%02X\n", op);
        EXPECT_EQ(err, expected);
        EXPECT_EQ(cpu_dead, 1);
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START) << "PC stays on the opcode";
        EXPECT_EQ(cpu_regs.cycle_counter, 8u) << "no cycles added";
    }
}

// The countdown prints one line and the undefined opcode prints its own regardless, so the same
// text appears twice.
TEST(CpuUndefined, FollowsTheTraceLine) {
    cpu_boot({0xDD});
    trace_countdown = 1;
    std::string err = capture_stderr([] { run_one(); });
    EXPECT_EQ(err,
              "PC=C000: A=00, B=00, C=00, D=00, E=00, H=00, L=00, F=00, SP=DFF0, opcode=DD\n"
              "PC=C000: A=00, B=00, C=00, D=00, E=00, H=00, L=00, F=00, SP=DFF0, opcode=DD\n");
}

// The rest of the machine goes on: slices still end at their targets, but the
// CPU fetches nothing, takes no interrupt and no longer moves the timer.
TEST(CpuUndefined, DeadCpuRunsNothingMore) {
    cpu_boot({0xFC, 0x3C});
    capture_stderr([] { run_one(); });
    // With ime set and VBlank both enabled and requested, a running CPU would enter the handler at
    // once, pushing PC and moving SP.
    ime = 1;
    ie_register = INT_VBLANK;
    io_regs[IO_IF] = INT_VBLANK;
    uint8_t div_before = io_regs[IO_DIV];
    bus_log_start({0xC});
    std::string err = capture_stderr([] {
        for (uint32_t target : {204u, 285u, 456u}) run_to(target);
        request_interrupt(INT_STAT);
    });
    EXPECT_EQ(err, "");
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.cycle_counter, 456u);
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START);
    EXPECT_EQ(cpu_regs.SP, TEST_STACK);
    EXPECT_EQ(cpu_regs.A, 0x00);
    EXPECT_EQ(io_regs[IO_DIV], div_before);
    EXPECT_EQ(io_regs[IO_IF], INT_VBLANK | INT_STAT) << "requests are kept, none is entered";
}

}  // namespace
