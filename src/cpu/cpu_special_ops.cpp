// The opcodes that change the CPU's own state rather than registers or
// memory: HALT, STOP with the colour model's speed switch, and the undefined
// opcodes; and the trace line printed before a traced instruction.
#include <cstdio>

#include "cpu/cpu_ops.h"
#include "cpu/cpu_sleep.h"
#include "cpu/timer.h"
#include "memory/rom.h"
#include "memory/stores.h"

// HALT takes its one M-cycle; the sleep that follows is the loop's
// (cpu_run.cpp), which wakes it in the M-cycle of the request that ends it.
// With IME clear and an enabled request already waiting the CPU does not
// sleep at all, and PC stays on the HALT: the HALT bug, whose fetch the loop
// makes.
void op_halt() {
    cpu_add_cycles(4);
    if (!ime && cpu_requested_interrupts()) {
        cpu_regs.halt_bug = 1;
    } else {
        cpu_advance_pc(1);
        cpu_regs.halted = 1;
    }
    cpu_raise_attention();
}

// On a colour cartridge with a switch prepared in KEY1 bit 0, STOP toggles
// the speed (KEY1 bit 7) and the CPU goes on; otherwise it stops until a
// joypad press.  Either way the system counter is cleared.  A switch ends
// the slice: the line's boundaries lie elsewhere at the new speed.  One byte, 4
// cycles: the byte after STOP is executed next.
void op_stop() {
    cpu_advance_pc(1);
    cpu_add_cycles(4);
    timer_counter_reset(cpu_regs.cycle_counter);
    uint8_t& key1 = io_regs[IO_KEY1];
    if (cart_colour_mode() && (key1 & 0x01)) {
        key1 = static_cast<uint8_t>(~key1 & 0x80);
        speed_shift = key1 >> 7;
        cpu_end_slice();
    } else {
        cpu_regs.stopped = 1;
        cpu_raise_attention();
    }
}

uint8_t cpu_undefined_line_deferred;

// Every register, as the trace and the undefined opcode both show them:
// PC on the opcode about to run (or that cannot).
static void print_register_line(uint8_t opcode) {
    const cpu_registers& r = cpu_regs;
    std::fprintf(stderr,
                 "PC=%04X: A=%02X, B=%02X, C=%02X, D=%02X, E=%02X, H=%02X, L=%02X, F=%02X, SP=%02X, opcode=%02X\n",
                 r.PC, r.A, r.B, r.C, r.D, r.E, r.H, r.L, r.F, r.SP, opcode);
}

// The line is flushed at once: nothing else will be printed by the CPU.
void cpu_print_undefined_line(uint8_t opcode) {
    print_register_line(opcode);
    std::fflush(stderr);
}

// PC stays on the opcode and no cycles are added.
void cpu_undefined_opcode(uint8_t opcode) {
    if (!cpu_undefined_line_deferred) cpu_print_undefined_line(opcode);
    cpu_dead = 1;
    cpu_raise_attention();
}

void cpu_trace_line(uint8_t opcode) {
    print_register_line(opcode);
    --trace_countdown;
}
