// The LD B,B breakpoint: the runner's handler in the 0x40 entry leaves the
// machine exactly as LD B,B does and notes the first breakpoint's registers;
// the verdict of the register convention; and the runner stopping at it,
// with the project's passing and failing cartridges and the public acid2
// cartridges, which end with LD B,B too.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "host/runner/headless_breakpoint.h"
#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::run;

void set_verdict_registers(const uint8_t (&values)[6]) {
    cpu_regs.B = values[0];
    cpu_regs.C = values[1];
    cpu_regs.D = values[2];
    cpu_regs.E = values[3];
    cpu_regs.H = values[4];
    cpu_regs.L = values[5];
}

const uint8_t passing[6] = {3, 5, 8, 13, 21, 34};

TEST(BreakpointHandler, DoesWhatLdBBDoesAndNotesTheFirst) {
    cpu_boot({0x40, 0x40});
    set_verdict_registers(passing);
    uint32_t plain_cycles = run_one();
    cpu_registers plain = cpu_regs;

    cpu_boot({0x40, 0x40});
    breakpoint_install();
    set_verdict_registers(passing);
    cpu_registers before = cpu_regs;
    EXPECT_FALSE(breakpoint_hit);
    EXPECT_EQ(run_one(), plain_cycles);
    EXPECT_EQ(std::memcmp(&cpu_regs, &plain, sizeof plain), 0) << "the machine as after LD B,B";
    ASSERT_TRUE(breakpoint_hit);
    EXPECT_EQ(std::memcmp(&breakpoint_registers, &before, sizeof before), 0);
    EXPECT_EQ(breakpoint_registers.PC, PROGRAM_START) << "the address of the LD B,B";

    cpu_regs.C = 0x77;
    run_one();
    EXPECT_EQ(breakpoint_registers.C, 5) << "a later breakpoint keeps the first one's registers";
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 2);
}

struct verdict_case {
    const char* name;
    uint8_t registers[6];
    breakpoint_verdict verdict;
};

void PrintTo(const verdict_case& c, std::ostream* os) { *os << c.name; }

class BreakpointVerdict : public ::testing::TestWithParam<verdict_case> {};

TEST_P(BreakpointVerdict, ComesFromTheSixRegisters) {
    cpu_boot({0x40});
    breakpoint_install();
    set_verdict_registers(GetParam().registers);
    cpu_regs.A = 0x99;  // A and F take no part
    run_one();
    EXPECT_EQ(breakpoint_registers_verdict(), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakpointVerdict,
    ::testing::Values(verdict_case{"passing", {3, 5, 8, 13, 21, 34}, REGISTERS_PASSED},
                      verdict_case{"failing", {0x42, 0x42, 0x42, 0x42, 0x42, 0x42}, REGISTERS_FAILED},
                      verdict_case{"last_one_off", {3, 5, 8, 13, 21, 35}, REGISTERS_OTHER},
                      verdict_case{"failing_but_one", {0x42, 0x42, 0x42, 0x42, 0x42, 0x43}, REGISTERS_OTHER},
                      verdict_case{"zeros", {0, 0, 0, 0, 0, 0}, REGISTERS_OTHER}),
    [](const auto& info) { return std::string(info.param.name); });

struct run_case {
    const char* name;
    std::vector<std::string> options;
    const char* image;  // a project cartridge
    int status;
    const char* message;  // on standard error
};

void PrintTo(const run_case& c, std::ostream* os) { *os << c.name; }

class BreakpointRun : public ::testing::TestWithParam<run_case> {};

TEST_P(BreakpointRun, StopsAndGivesTheVerdict) {
    std::vector<std::string> args = GetParam().options;
    args.push_back(cartridge(GetParam().image));
    process_result result = run(args);
    EXPECT_EQ(result.status, GetParam().status) << result.err;
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "") << "nothing on standard output without --serial";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakpointRun,
    ::testing::Values(
        run_case{"passing_registers", {"--until-breakpoint", "--expect-registers"}, "breakpoint_pass", 0,
                 "B=03 C=05 D=08 E=0D H=15 L=22, the passing values\n"},
        run_case{"failing_registers", {"--until-breakpoint", "--expect-registers"}, "breakpoint_fail", 1,
                 "B=42 C=42 D=42 E=42 H=42 L=42, the failing values\n"},
        run_case{"expect_registers_implies_the_stop", {"--expect-registers"}, "breakpoint_fail", 1,
                 "the failing values\n"},
        run_case{"registers_not_judged_without_expect", {"--until-breakpoint"}, "breakpoint_fail", 0,
                 "B=42 C=42 D=42 E=42 H=42 L=42\n"},
        run_case{"no_breakpoint_times_out", {"--frames", "20", "--until-breakpoint"}, "serial_hello", 1,
                 "timed out after 20 frames without LD B,B\n"},
        run_case{"frames_run_out_before_it", {"--frames", "100", "--until-breakpoint"}, "breakpoint_pass", 1,
                 "timed out after 100 frames without LD B,B\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The pass cartridge waits 150 frames before its breakpoint: the run stops
// there, not at the frame limit.
TEST(BreakpointRun, StopsAtTheBreakpointNotAtTheFrameLimit) {
    process_result result = run({"--frames", "5000", "--until-breakpoint", cartridge("breakpoint_pass")});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("after 150 frames"), std::string::npos) << result.err;
}

// A picture checked at a breakpoint is the first frame drawn wholly after
// it: here the frame of the cartridge's steady screen, not the empty frame
// buffer of the first presentation, which the breakpoint in frame 0 comes
// right after.
TEST(BreakpointRun, ThePictureIsTheFrameDrawnAfterIt) {
    scratch_folder dir;
    std::string image = cartridge("breakpoint_fail");
    process_result later = run({"--frames", "60", "--screenshot", dir.path("later.png"), image});
    process_result at = run({"--until-breakpoint", "--screenshot", dir.path("at.png"), image});
    EXPECT_EQ(at.status, 0) << at.err;
    EXPECT_NE(at.err.find("LD B,B at PC="), std::string::npos) << at.err;
    EXPECT_EQ(dir.get("at.png"), dir.get("later.png"));
    rgb_picture picture = headless_test::read_png(dir.path("at.png"));
    EXPECT_NE(picture.rgb[0], 0x00) << "not the frame buffer as it starts";
}

// Both acid2 cartridges end with LD B,B (their registers carry no verdict).
TEST(BreakpointRun, PublicAcid2CartridgesReachIt) {
    PUBLIC_ROM_OR_SKIP(dmg, "acid2/dmg-acid2.gb");
    PUBLIC_ROM_OR_SKIP(cgb, "acid2/cgb-acid2.gbc");
    for (const std::string& rom : {dmg, cgb}) {
        process_result result = run({"--frames", "600", "--until-breakpoint", rom});
        EXPECT_EQ(result.status, 0) << rom << "\n" << result.err;
        EXPECT_NE(result.err.find("LD B,B at PC="), std::string::npos) << result.err;
    }
}

}  // namespace
