// The order, number and M-cycles of the bus accesses an instruction makes,
// fetches included: pushes high byte first, pops low byte first, CALL's
// target read before the return address is pushed, read-modify-write
// operands read once and written once, BIT only reading; each access in its
// own M-cycle, internal ones counted between them.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"

namespace {

struct order_case {
    const char* name;
    std::vector<uint8_t> program;
    uint8_t memory_at_c100;
    std::vector<bus_access> expected;
    std::vector<uint32_t> cycles;  // the counter at each access, from 0
};

// SP = 0xC100, HL = 0xC100, B = 0x12, C = 0x34, A = 0x56, F = 0xFF.
const order_case cases[] = {
    {"CALL nn", {0xCD, 0x34, 0xC2}, 0,
     {{'r', 0xC000, 0xCD}, {'r', 0xC001, 0x34}, {'r', 0xC002, 0xC2}, {'w', 0xC0FF, 0xC0}, {'w', 0xC0FE, 0x03}},
     {0, 4, 8, 16, 20}},
    {"PUSH BC", {0xC5}, 0, {{'r', 0xC000, 0xC5}, {'w', 0xC0FF, 0x12}, {'w', 0xC0FE, 0x34}}, {0, 8, 12}},
    {"PUSH AF", {0xF5}, 0, {{'r', 0xC000, 0xF5}, {'w', 0xC0FF, 0x56}, {'w', 0xC0FE, 0xF0}}, {0, 8, 12}},
    {"POP BC", {0xC1}, 0x77, {{'r', 0xC000, 0xC1}, {'r', 0xC100, 0x77}, {'r', 0xC101, 0x00}}, {0, 4, 8}},
    {"RET", {0xC9}, 0x77, {{'r', 0xC000, 0xC9}, {'r', 0xC100, 0x77}, {'r', 0xC101, 0x00}}, {0, 4, 8}},
    {"RET C taken", {0xD8}, 0x77, {{'r', 0xC000, 0xD8}, {'r', 0xC100, 0x77}, {'r', 0xC101, 0x00}}, {0, 8, 12}},
    {"RST 38", {0xFF}, 0, {{'r', 0xC000, 0xFF}, {'w', 0xC0FF, 0xC0}, {'w', 0xC0FE, 0x01}}, {0, 8, 12}},
    {"LD (nn),SP", {0x08, 0x00, 0xC2}, 0,
     {{'r', 0xC000, 0x08}, {'r', 0xC001, 0x00}, {'r', 0xC002, 0xC2}, {'w', 0xC200, 0x00}, {'w', 0xC201, 0xC1}},
     {0, 4, 8, 12, 16}},
    {"INC (HL)", {0x34}, 0xFF, {{'r', 0xC000, 0x34}, {'r', 0xC100, 0xFF}, {'w', 0xC100, 0x00}}, {0, 4, 8}},
    {"LD (HL),n", {0x36, 0x99}, 0, {{'r', 0xC000, 0x36}, {'r', 0xC001, 0x99}, {'w', 0xC100, 0x99}}, {0, 4, 8}},
    {"LD (HL+),A", {0x22}, 0, {{'r', 0xC000, 0x22}, {'w', 0xC100, 0x56}}, {0, 4}},
    {"LDH (n),A", {0xE0, 0x80}, 0, {{'r', 0xC000, 0xE0}, {'r', 0xC001, 0x80}}, {0, 4}},
    {"LD A,(nn)", {0xFA, 0x00, 0xC1}, 0x42,
     {{'r', 0xC000, 0xFA}, {'r', 0xC001, 0x00}, {'r', 0xC002, 0xC1}, {'r', 0xC100, 0x42}}, {0, 4, 8, 12}},
    {"LD (nn),A", {0xEA, 0x00, 0xC1}, 0,
     {{'r', 0xC000, 0xEA}, {'r', 0xC001, 0x00}, {'r', 0xC002, 0xC1}, {'w', 0xC100, 0x56}}, {0, 4, 8, 12}},
    {"SET 3,(HL)", {0xCB, 0xDE}, 0x00,
     {{'r', 0xC000, 0xCB}, {'r', 0xC001, 0xDE}, {'r', 0xC100, 0x00}, {'w', 0xC100, 0x08}}, {0, 4, 8, 12}},
    {"RES 0,(HL) unchanged", {0xCB, 0x86}, 0xF0,
     {{'r', 0xC000, 0xCB}, {'r', 0xC001, 0x86}, {'r', 0xC100, 0xF0}, {'w', 0xC100, 0xF0}}, {0, 4, 8, 12}},
    {"SWAP (HL)", {0xCB, 0x36}, 0x12,
     {{'r', 0xC000, 0xCB}, {'r', 0xC001, 0x36}, {'r', 0xC100, 0x12}, {'w', 0xC100, 0x21}}, {0, 4, 8, 12}},
    {"BIT 2,(HL)", {0xCB, 0x56}, 0x04, {{'r', 0xC000, 0xCB}, {'r', 0xC001, 0x56}, {'r', 0xC100, 0x04}}, {0, 4, 8}},
    {"CP (HL)", {0xBE}, 0x56, {{'r', 0xC000, 0xBE}, {'r', 0xC100, 0x56}}, {0, 4}},
    {"LD A,(HL)", {0x7E}, 0x56, {{'r', 0xC000, 0x7E}, {'r', 0xC100, 0x56}}, {0, 4}},
};

TEST(CpuBusOrder, AccessesInOrder) {
    for (const order_case& c : cases) {
        cpu_boot(c.program);
        load_bytes(0xC100, {c.memory_at_c100, 0x00});
        cpu_regs.SP = 0xC100;
        cpu_regs.H = 0xC1, cpu_regs.L = 0x00;
        cpu_regs.B = 0x12, cpu_regs.C = 0x34, cpu_regs.A = 0x56, cpu_regs.F = 0xFF;
        bus_log_start({0xC});
        run_one();
        EXPECT_EQ(bus_log(), c.expected) << c.name;
        EXPECT_EQ(bus_log_cycles(), c.cycles) << c.name;
    }
}

// Word accesses wrap: a push at SP = 0x0001 writes ROM address 0 with the
// high byte, then IE with the low byte.
TEST(CpuBusOrder, StackWrapsThroughIeAndRom) {
    cpu_boot({0xC5});
    cpu_regs.SP = 0x0001;
    cpu_regs.B = 0x12, cpu_regs.C = 0x34;
    bus_log_start({0x0, 0xF});
    run_one();
    EXPECT_EQ(bus_log(), (std::vector<bus_access>{{'w', 0x0000, 0x12}, {'w', 0xFFFF, 0x34}}));
    EXPECT_EQ(cpu_regs.SP, 0xFFFF);
}

}  // namespace
