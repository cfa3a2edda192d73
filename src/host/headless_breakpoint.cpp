// LD B,B as a breakpoint.  The runner does not test each opcode for it: it
// puts its own handler in the 0x40 entry of the dispatch table, which does
// what LD B,B does (nothing but one byte and four cycles) and leaves a note
// that the frame loop's poll reads.  Only the first breakpoint is kept.
#include "host/headless_breakpoint.h"

#include <cstring>

#include "cpu/cpu_ops.h"

bool breakpoint_hit;
cpu_registers breakpoint_registers;

namespace {

void op_breakpoint() {
    if (!breakpoint_hit) {
        breakpoint_hit = true;
        breakpoint_registers = cpu_regs;
    }
    cpu_advance_pc(1);
    cpu_add_cycles(4);
}

bool registers_are(const uint8_t (&values)[6]) {
    const cpu_registers& r = breakpoint_registers;
    const uint8_t seen[6] = {r.B, r.C, r.D, r.E, r.H, r.L};
    return std::memcmp(seen, values, sizeof seen) == 0;
}

}  // namespace

void breakpoint_install() { base_opcode_table[0x40] = op_breakpoint; }

breakpoint_verdict breakpoint_registers_verdict() {
    static const uint8_t passing[6] = {3, 5, 8, 13, 21, 34};
    static const uint8_t failing[6] = {0x42, 0x42, 0x42, 0x42, 0x42, 0x42};
    if (registers_are(passing)) return REGISTERS_PASSED;
    if (registers_are(failing)) return REGISTERS_FAILED;
    return REGISTERS_OTHER;
}

const char* breakpoint_verdict_text(breakpoint_verdict verdict) {
    static const char* const texts[] = {"the passing values", "the failing values",
                                        "neither the passing nor the failing values"};
    return texts[verdict];
}
