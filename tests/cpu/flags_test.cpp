// The effect of single instructions on the registers and on F, its low four
// bits included: one table of cases, each a program, the registers before
// and the registers expected after one instruction.
#include <gtest/gtest.h>

#include <ostream>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "memory/bus.h"

namespace {

// Runs each table row on its own: boots a program, copies the row's starting registers into the
// live CPU state, executes one instruction and compares a snapshot of the registers with the row's
// expected set. The same register struct serves as input, expectation and snapshot, so one
// equality check covers the whole state and one stream operator prints both sides of a failure. PC
// is not part of it and is checked separately against the program's length. A separate test
// follows AF through the stack, where memory matters as well as registers.
struct registers {
    // Zero defaults let a row name only the registers it uses. An omitted register in the expected
    // set means zero, not "unchanged", so ADD A,B with B = 0xC6 has to list B again afterwards.
    // Designated initializers must follow this declaration order.
    uint8_t A = 0, F = 0, B = 0, C = 0, D = 0, E = 0, H = 0, L = 0;
    // Rows that leave SP out start with it at TEST_STACK and expect it there afterwards, so a
    // stray stack change fails them.
    uint16_t SP = TEST_STACK;
    // Memberwise comparison, so a change to a register the instruction should not touch also fails
    // the row.
    bool operator==(const registers&) const = default;
};

// GoogleTest finds this operator through the type's namespace and uses it for failure messages;
// without it a mismatch would be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const registers& r) {
    // The longest text is eight fields of five characters plus "SP=FFFF", 47 characters and the
    // terminator, well inside the buffer.
    char text[96];
    // Passed through varargs the uint8_t values become int and print as hex numbers; streamed
    // directly they would come out as characters.
    std::snprintf(text, sizeof text, "A=%02X F=%02X B=%02X C=%02X D=%02X E=%02X H=%02X L=%02X SP=%04X", r.A,
                  r.F, r.B, r.C, r.D, r.E, r.H, r.L, r.SP);
    return out << text;
}

registers current() {
    const cpu_registers& c = cpu_regs;
    // Filled by position, so the order must match the struct. Swapping two of the 8-bit registers
    // would still compile and give wrong comparisons.
    return {c.A, c.F, c.B, c.C, c.D, c.E, c.H, c.L, c.SP};
}

struct flag_case {
    const char* name;
    // Must hold exactly one instruction that does not jump, because the test expects PC to end
    // just past the last byte.
    std::vector<uint8_t> program;
    registers before, after;
};

// In F, Z is 0x80, N 0x40, H 0x20 and C 0x10. DAA on 0x9A adds 0x66, giving 0x100: A is 0x00 with
// Z and C, so F = 0x90. "SBC A,B of 0x100" takes 0xFF plus the carry from 0x01: the result is 0x01
// again, but with both borrows, F = 0x70; a sum of operand and carry cut to 8 bits would be 0 and
// lose them. ADD SP,-1 takes its carries from the low byte added unsigned: 0x00 + 0xFF has none,
// so F = 0x00.
const flag_case cases[] = {
    // Increments and decrements: C kept, low bits cleared.
    {"INC B wraps", {0x04}, {.F = 0x10, .B = 0xFF}, {.F = 0xB0, .B = 0x00}},
    {"INC B half carry", {0x04}, {.B = 0x0F}, {.F = 0x20, .B = 0x10}},
    {"INC B no half carry", {0x04}, {.F = 0x0F, .B = 0x07}, {.F = 0x00, .B = 0x08}},
    {"DEC B to zero", {0x05}, {.F = 0x10, .B = 0x01}, {.F = 0xD0, .B = 0x00}},
    {"DEC B wraps", {0x05}, {.B = 0x00}, {.F = 0x60, .B = 0xFF}},
    {"DEC B no borrow", {0x05}, {.B = 0x08}, {.F = 0x40, .B = 0x07}},
    {"INC BC carries into B", {0x03}, {.F = 0x0F, .B = 0x12, .C = 0xFF}, {.F = 0x0F, .B = 0x13, .C = 0x00}},
    {"DEC DE wraps", {0x1B}, {}, {.D = 0xFF, .E = 0xFF}},
    {"INC SP wraps", {0x33}, {.SP = 0xFFFF}, {.SP = 0x0000}},
    // ADD HL,rr: Z kept, H from bit 11, C from bit 15.
    {"ADD HL,BC bit 11", {0x09}, {.F = 0x80, .B = 0x00, .C = 0x01, .H = 0x0F, .L = 0xFF},
     {.F = 0xA0, .B = 0x00, .C = 0x01, .H = 0x10, .L = 0x00}},
    {"ADD HL,HL bit 15", {0x29}, {.H = 0x80}, {.F = 0x10, .H = 0x00}},
    {"ADD HL,SP both", {0x39}, {.H = 0xFF, .L = 0xFF, .SP = 0x0001}, {.F = 0x30, .SP = 0x0001}},
    // Accumulator rotates never set Z.
    {"RLCA of zero", {0x07}, {.F = 0xF0}, {.F = 0x00}},
    {"RLCA", {0x07}, {.A = 0x85}, {.A = 0x0B, .F = 0x10}},
    {"RRCA", {0x0F}, {.A = 0x01}, {.A = 0x80, .F = 0x10}},
    {"RLA", {0x17}, {.A = 0x80}, {.A = 0x00, .F = 0x10}},
    {"RLA carry in", {0x17}, {.A = 0x01, .F = 0x10}, {.A = 0x03, .F = 0x00}},
    {"RRA carry in", {0x1F}, {.A = 0x02, .F = 0x10}, {.A = 0x81, .F = 0x00}},
    // DAA, CPL, SCF, CCF keep the low four bits.
    {"DAA after add", {0x27}, {.A = 0x9A}, {.A = 0x00, .F = 0x90}},
    {"DAA half carry", {0x27}, {.A = 0x15, .F = 0x20}, {.A = 0x1B, .F = 0x00}},
    {"DAA after subtract", {0x27}, {.A = 0x0F, .F = 0x60}, {.A = 0x09, .F = 0x40}},
    {"DAA subtract with carry", {0x27}, {.A = 0x00, .F = 0x50}, {.A = 0xA0, .F = 0x50}},
    {"DAA keeps low bits", {0x27}, {.A = 0x05, .F = 0x0F}, {.A = 0x05, .F = 0x0F}},
    {"CPL", {0x2F}, {.A = 0x35, .F = 0x0F}, {.A = 0xCA, .F = 0x6F}},
    {"SCF", {0x37}, {.F = 0xFF}, {.F = 0x90}},
    {"CCF", {0x3F}, {.F = 0xFF}, {.F = 0x80}},
    {"CCF sets carry", {0x3F}, {.F = 0x60}, {.F = 0x10}},
    // 8-bit arithmetic and logic.
    {"ADD A,B all flags", {0x80}, {.A = 0x3A, .B = 0xC6}, {.A = 0x00, .F = 0xB0, .B = 0xC6}},
    {"ADD A,B half", {0x80}, {.A = 0x0F, .B = 0x01}, {.A = 0x10, .F = 0x20, .B = 0x01}},
    {"ADD A,A", {0x87}, {.A = 0x88}, {.A = 0x10, .F = 0x30}},
    {"ADC A,B carry in", {0x88}, {.A = 0xFF, .F = 0x10}, {.A = 0x00, .F = 0xB0}},
    {"ADC A,B half from carry", {0x88}, {.A = 0x0E, .F = 0x10, .B = 0x01}, {.A = 0x10, .F = 0x20, .B = 0x01}},
    {"ADC A,A", {0x8F}, {.A = 0x88, .F = 0x10}, {.A = 0x11, .F = 0x30}},
    {"SUB B", {0x90}, {.A = 0x10, .B = 0x01}, {.A = 0x0F, .F = 0x60, .B = 0x01}},
    {"SUB B borrow", {0x90}, {.A = 0x00, .B = 0x01}, {.A = 0xFF, .F = 0x70, .B = 0x01}},
    {"SUB A", {0x97}, {.A = 0x42, .F = 0x3F}, {.A = 0x00, .F = 0xC0}},
    {"SBC A,B borrow reaches nibble", {0x98}, {.A = 0x00, .F = 0x10, .B = 0x0F}, {.A = 0xF0, .F = 0x70, .B = 0x0F}},
    {"SBC A,B of 0x100", {0x98}, {.A = 0x01, .F = 0x10, .B = 0xFF}, {.A = 0x01, .F = 0x70, .B = 0xFF}},
    {"SBC A,B zero", {0x98}, {.A = 0x00, .F = 0x10, .B = 0xFF}, {.A = 0x00, .F = 0xF0, .B = 0xFF}},
    {"SBC A,A carry clear", {0x9F}, {.A = 0x42}, {.A = 0x00, .F = 0xC0}},
    {"SBC A,A carry set", {0x9F}, {.A = 0xFF, .F = 0x10}, {.A = 0xFF, .F = 0x70}},
    {"AND B", {0xA0}, {.A = 0xF0, .F = 0x10, .B = 0x0F}, {.A = 0x00, .F = 0xA0, .B = 0x0F}},
    {"XOR A", {0xAF}, {.A = 0x5A, .F = 0x30}, {.A = 0x00, .F = 0x80}},
    {"OR B", {0xB0}, {.F = 0x70}, {.F = 0x80}},
    {"CP B less", {0xB8}, {.A = 0x3C, .B = 0x2F}, {.A = 0x3C, .F = 0x60, .B = 0x2F}},
    {"CP B greater", {0xB8}, {.A = 0x3C, .B = 0x40}, {.A = 0x3C, .F = 0x50, .B = 0x40}},
    {"CP B equal", {0xB8}, {.A = 0x3C, .B = 0x3C}, {.A = 0x3C, .F = 0xC0, .B = 0x3C}},
    {"CP A", {0xBF}, {.A = 0x3C, .F = 0x0F}, {.A = 0x3C, .F = 0xC0}},
    // Only SUB n, XOR n and OR n keep the low four bits.
    {"SUB n keeps low bits", {0xD6, 0x05}, {.A = 0x05, .F = 0x0F}, {.A = 0x00, .F = 0xCF}},
    {"SUB B clears them", {0x90}, {.A = 0x05, .F = 0x0F, .B = 0x05}, {.A = 0x00, .F = 0xC0, .B = 0x05}},
    {"CP n clears them", {0xFE, 0x05}, {.A = 0x05, .F = 0x0F}, {.A = 0x05, .F = 0xC0}},
    {"XOR n keeps them", {0xEE, 0x05}, {.A = 0x05, .F = 0x0F}, {.A = 0x00, .F = 0x8F}},
    {"OR n keeps them", {0xF6, 0x00}, {.A = 0x00, .F = 0x0F}, {.A = 0x00, .F = 0x8F}},
    {"AND n clears them", {0xE6, 0x0F}, {.A = 0x1F, .F = 0x0F}, {.A = 0x0F, .F = 0x20}},
    {"ADD A,n clears them", {0xC6, 0x01}, {.A = 0x01, .F = 0x0F}, {.A = 0x02, .F = 0x00}},
    {"ADC A,n", {0xCE, 0x0F}, {.A = 0xF0, .F = 0x1F}, {.A = 0x00, .F = 0xB0}},
    {"SBC A,n", {0xDE, 0x01}, {.A = 0x02, .F = 0x1F}, {.A = 0x00, .F = 0xC0}},
    // SP plus a signed offset: Z and N cleared, low bits kept.
    {"ADD SP,e carries", {0xE8, 0x01}, {.SP = 0x00FF}, {.F = 0x30, .SP = 0x0100}},
    {"ADD SP,e keeps low bits", {0xE8, 0x01}, {.F = 0xFF, .SP = 0x00FF}, {.F = 0x3F, .SP = 0x0100}},
    {"ADD SP,-1", {0xE8, 0xFF}, {.F = 0x80, .SP = 0xC100}, {.F = 0x00, .SP = 0xC0FF}},
    {"ADD SP,e both carries", {0xE8, 0x0F}, {.SP = 0xC1F1}, {.F = 0x30, .SP = 0xC200}},
    {"LD HL,SP-1", {0xF8, 0xFF}, {.SP = 0x0000}, {.F = 0x00, .H = 0xFF, .L = 0xFF, .SP = 0x0000}},
    {"LD HL,SP+1", {0xF8, 0x01}, {.SP = 0xFFFF}, {.F = 0x30, .SP = 0xFFFF}},
    {"LD SP,HL", {0xF9}, {.H = 0x12, .L = 0x34}, {.H = 0x12, .L = 0x34, .SP = 0x1234}},
    // CB rotates and shifts set Z, even on A.
    {"RLC B", {0xCB, 0x00}, {.B = 0x80}, {.F = 0x10, .B = 0x01}},
    {"RLC B zero", {0xCB, 0x00}, {.F = 0x0F}, {.F = 0x80}},
    {"RLC A zero", {0xCB, 0x07}, {}, {.F = 0x80}},
    {"RRC A", {0xCB, 0x0F}, {.A = 0x01}, {.A = 0x80, .F = 0x10}},
    {"RL C", {0xCB, 0x11}, {.C = 0x80}, {.F = 0x90, .C = 0x00}},
    {"RR D", {0xCB, 0x1A}, {.F = 0x10, .D = 0x01}, {.F = 0x10, .D = 0x80}},
    {"SLA E", {0xCB, 0x23}, {.E = 0xFF}, {.F = 0x10, .E = 0xFE}},
    {"SRA H", {0xCB, 0x2C}, {.H = 0x81}, {.F = 0x10, .H = 0xC0}},
    {"SWAP A", {0xCB, 0x37}, {.A = 0xF0, .F = 0x10}, {.A = 0x0F, .F = 0x00}},
    {"SWAP A zero", {0xCB, 0x37}, {}, {.F = 0x80}},
    {"SRL L", {0xCB, 0x3D}, {.L = 0x01}, {.F = 0x90, .L = 0x00}},
    {"BIT 7,H clear", {0xCB, 0x7C}, {.F = 0x10, .H = 0x7F}, {.F = 0xB0, .H = 0x7F}},
    {"BIT 7,H set", {0xCB, 0x7C}, {.H = 0x80}, {.F = 0x20, .H = 0x80}},
    {"BIT 0,B clears low bits", {0xCB, 0x40}, {.F = 0x0F, .B = 0x01}, {.F = 0x20, .B = 0x01}},
    {"RES 0,A keeps F", {0xCB, 0x87}, {.A = 0xFF, .F = 0x0F}, {.A = 0xFE, .F = 0x0F}},
    {"SET 7,A keeps F", {0xCB, 0xFF}, {.F = 0x0F}, {.A = 0x80, .F = 0x0F}},
    {"SET 2,E", {0xCB, 0xD3}, {.E = 0x01}, {.E = 0x05}},
    // Loads leave F alone.
    {"LD B,B", {0x40}, {.F = 0xF5, .B = 0x12}, {.F = 0xF5, .B = 0x12}},
    {"LD D,L", {0x55}, {.F = 0x0A, .L = 0x77}, {.F = 0x0A, .D = 0x77, .L = 0x77}},
    {"LD BC,nn", {0x01, 0x34, 0x12}, {.F = 0xF0}, {.F = 0xF0, .B = 0x12, .C = 0x34}},
    {"LD SP,nn", {0x31, 0x34, 0x12}, {}, {.SP = 0x1234}},
    {"LD E,n", {0x1E, 0x99}, {}, {.E = 0x99}},
};

TEST(CpuFlags, SingleInstructionEffects) {
    for (const flag_case& c : cases) {
        // Comes before the registers are set, since booting puts SP at TEST_STACK and would undo a
        // row's own SP.
        cpu_boot(c.program);
        const registers& b = c.before;
        cpu_regs.A = b.A, cpu_regs.F = b.F, cpu_regs.B = b.B, cpu_regs.C = b.C;
        cpu_regs.D = b.D, cpu_regs.E = b.E, cpu_regs.H = b.H, cpu_regs.L = b.L, cpu_regs.SP = b.SP;
        run_one();
        // A non-fatal check, so the remaining rows still run; the name tells which one failed.
        EXPECT_EQ(current(), c.after) << c.name;
        // Checks that the operand bytes were consumed: LD BC,nn at 0xC000 must leave PC at 0xC003.
        EXPECT_EQ(cpu_regs.PC, PROGRAM_START + c.program.size()) << c.name;
    }
}

// POP AF takes all eight bits; PUSH AF stores the flags without them.
TEST(CpuFlags, PopAfKeepsTheLowBitsAndPushAfClearsThem) {
    // POP AF, then PUSH AF, each executed by its own run_one call.
    cpu_boot({0xF1, 0xF5});
    // The stack is little-endian: the byte at the lower address, 0xFF, goes to F and the next,
    // 0x12, to A.
    load_bytes(TEST_STACK, {0xFF, 0x12});
    run_one();
    EXPECT_EQ(cpu_regs.F, 0xFF);
    EXPECT_EQ(cpu_regs.A, 0x12);
    EXPECT_EQ(cpu_regs.SP, TEST_STACK + 2);
    // Overwrites the bytes just popped, so what is read back below can only come from the push.
    load_bytes(TEST_STACK, {0x00, 0x00});
    run_one();
    // The push undoes the pop's +2, which puts the stored F at TEST_STACK, with A one byte above.
    EXPECT_EQ(cpu_regs.SP, TEST_STACK);
    // F is still 0xFF in the register, but the stored byte is 0xFF & 0xF0 = 0xF0.
    EXPECT_EQ(bus_read8(TEST_STACK), 0xF0);
}

}  // namespace
