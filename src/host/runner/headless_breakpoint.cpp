// LD B,B as a breakpoint.  The runner does not test each opcode for it: it
// puts its own handler in the 0x40 entry of the dispatch table, which leaves
// a note that the frame loop's poll reads and then runs the instruction's
// own handler, so the machine sees LD B,B as ever.  Only the first
// breakpoint is kept.
#include "host/runner/headless_breakpoint.h"

#include <cstring>

#include "cpu/cpu_ops.h"

bool breakpoint_hit;
cpu_registers breakpoint_registers;

namespace {

cpu_handler ld_b_b;  // the table's own entry

void op_breakpoint() {
    if (!breakpoint_hit) {
        breakpoint_hit = true;
        breakpoint_registers = cpu_regs;
    }
    ld_b_b();
}

bool registers_are(const uint8_t (&values)[6]) {
    const cpu_registers& r = breakpoint_registers;
    const uint8_t seen[6] = {r.B, r.C, r.D, r.E, r.H, r.L};
    return std::memcmp(seen, values, sizeof seen) == 0;
}

}  // namespace

void breakpoint_install() {
    if (base_opcode_table[0x40] == op_breakpoint) return;
    ld_b_b = base_opcode_table[0x40];
    base_opcode_table[0x40] = op_breakpoint;
}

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
