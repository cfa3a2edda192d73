// Cycle counts of every base and CB opcode, and both outcomes of every
// conditional transfer: the counts, where PC and SP end up, and that a
// transfer not taken touches neither its operand nor the stack.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "memory/bus.h"

namespace {

// Machine cycles (CPU cycles / 4) of each base opcode, row 0xR0..0xRF, with
// F = 0x00 (so NZ and NC hold, Z and C do not).  0 marks the opcodes that
// are not single instructions here: HALT, the CB prefix, the undefined ones.
constexpr const char* base_machine_cycles[16] = {
    "1322112152221121", "1322112132221121", "3322112122221121", "3322333122221121",
    "1111112111111121", "1111112111111121", "1111112111111121", "2222220211111121",
    "1111112111111121", "1111112111111121", "1111112111111121", "1111112111111121",
    "5344642424303624", "5340642424303024", "3320042441400024", "3321042432410024",
};

TEST(CpuCycles, EveryBaseOpcodeAddsItsDocumentedCount) {
    for (int op = 0; op < 256; ++op) {
        uint32_t expected = 4u * static_cast<uint32_t>(base_machine_cycles[op >> 4][op & 15] - '0');
        if (expected == 0) continue;
        // Operands n = 0x00, nn = 0xC100: every access stays in work RAM.
        cpu_boot({static_cast<uint8_t>(op), 0x00, 0xC1});
        cpu_regs.H = 0xC8;
        EXPECT_EQ(run_one(), expected) << "opcode " << std::hex << op;
    }
}

TEST(CpuCycles, EveryCbOpcodeCountsTheWholeInstruction) {
    for (int second = 0; second < 256; ++second) {
        bool memory = (second & 7) == 6, bit_test = (second >> 6) == 1;
        uint32_t expected = !memory ? 8 : bit_test ? 12 : 16;
        cpu_boot({0xCB, static_cast<uint8_t>(second)});
        cpu_regs.H = 0xC8;
        EXPECT_EQ(run_one(), expected) << "CB " << std::hex << second;
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START + 2);
    }
}

struct transfer_kind {
    const char* name;
    uint8_t first_opcode;  // condition NZ; Z, NC, C follow 8 apart
    uint32_t taken_cycles, not_taken_cycles;
    uint16_t taken_pc, not_taken_pc;
    int taken_sp_change;
};

// Program at 0xC000: opcode, 0x34, 0xC2.  The stack holds 0xC456.
const transfer_kind transfers[] = {
    {"JR cc", 0x20, 12, 8, 0xC002 + 0x34, 0xC002, 0},
    {"JP cc", 0xC2, 16, 12, 0xC234, 0xC003, 0},
    {"CALL cc", 0xC4, 24, 12, 0xC234, 0xC003, -2},
    {"RET cc", 0xC0, 20, 8, 0xC456, 0xC001, +2},
};

// F that makes NZ, Z, NC, C hold, and F that makes them fail.
constexpr uint8_t holds[4] = {0x00, FLAG_Z, 0x00, FLAG_C};
constexpr uint8_t fails[4] = {FLAG_Z, 0x00, FLAG_C, 0x00};

TEST(CpuCycles, ConditionalTransfersTakenAndNotTaken) {
    for (const transfer_kind& kind : transfers) {
        for (int condition = 0; condition < 4; ++condition) {
            for (bool taken : {true, false}) {
                auto op = static_cast<uint8_t>(kind.first_opcode + 8 * condition);
                cpu_boot({op, 0x34, 0xC2});
                load_bytes(TEST_STACK, {0x56, 0xC4});
                cpu_regs.F = taken ? holds[condition] : fails[condition];
                bus_log_start({0xC, 0xD});
                SCOPED_TRACE(std::string(kind.name) + " condition " + std::to_string(condition) +
                             (taken ? " taken" : " not taken"));
                EXPECT_EQ(run_one(), taken ? kind.taken_cycles : kind.not_taken_cycles);
                EXPECT_EQ(cpu_regs.PC, taken ? kind.taken_pc : kind.not_taken_pc);
                EXPECT_EQ(cpu_regs.SP, TEST_STACK + (taken ? kind.taken_sp_change : 0));
                if (!taken) {
                    EXPECT_EQ(bus_log().size(), 1u) << "only the opcode fetch";
                }
            }
        }
    }
}

TEST(CpuCycles, CallPushesTheAddressAfterItself) {
    cpu_boot({0xCD, 0x00, 0xC3});
    run_one();
    EXPECT_EQ(cpu_regs.PC, 0xC300);
    EXPECT_EQ(cpu_regs.SP, TEST_STACK - 2);
    EXPECT_EQ(bus_read16(TEST_STACK - 2), 0xC003);
}

TEST(CpuCycles, JumpsWrapAroundTheAddressSpace) {
    // JR +5 from 0xFFFE lands on 0x0005 (the fetch from HRAM).
    cpu_boot();
    cpu_regs.PC = 0xFFFE;
    bus_write8(0xFFFE, 0x18);
    bus_write8(0xFFFF, 0x05);  // IE doubles as the offset byte
    EXPECT_EQ(run_one(), 12u);
    EXPECT_EQ(cpu_regs.PC, 0x0005);

    // JR -2 returns to itself.
    cpu_boot({0x18, 0xFE});
    run_one();
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START);
}

TEST(CpuRun, ReturnsWithoutFetchingWhenTheTargetIsReached) {
    cpu_boot({0x3C});
    bus_log_start({0xC});
    cpu_regs.cycle_counter = 300;
    run_to(300);
    EXPECT_TRUE(bus_log().empty());
    EXPECT_EQ(cpu_regs.PC, PROGRAM_START);
    EXPECT_EQ(cpu_regs.cycle_counter, 300u);
}

TEST(CpuRun, AnInstructionMayEndPastTheTarget) {
    // CALL (24 cycles) starting at 10 with target 12: the counter stays at 34.
    cpu_boot({0xCD, 0x00, 0xC3});
    cpu_regs.cycle_counter = 10;
    run_to(12);
    EXPECT_EQ(cpu_regs.cycle_counter, 34u);
}

}  // namespace
