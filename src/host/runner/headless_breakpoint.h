// The breakpoint convention of test cartridges: LD B,B (opcode 0x40), the
// debugger breakpoint of the console's development tools, ends the test, and
// some cartridges leave their verdict in B, C, D, E, H, L at that point.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"

// Swaps the 0x40 entry of the opcode table (after the reset) for a handler
// that also notes the first breakpoint.
void breakpoint_install();

extern bool breakpoint_hit;
extern cpu_registers breakpoint_registers;  // as they were at the first LD B,B

enum breakpoint_verdict { REGISTERS_PASSED, REGISTERS_FAILED, REGISTERS_OTHER };
breakpoint_verdict breakpoint_registers_verdict();
// "the passing values", "the failing values" or "neither the passing nor
// the failing values".
const char* breakpoint_verdict_text(breakpoint_verdict verdict);
