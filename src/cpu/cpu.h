// The gbz80 CPU: register record, execution loop, interrupts, HALT and STOP.
// Instruction handlers live in the ops_*.cpp files, the timer in timer.h.
#pragma once
#include <cstdint>
#include <cstdio>

// Byte order makes each pair a little-endian 16-bit value: AF, BC, DE, HL.
struct cpu_registers {
    uint8_t F, A, C, B, E, D, L, H;
    uint16_t SP, PC;
    uint32_t cycle_counter;  // CPU clock cycles since the start of the scanline
    uint8_t halted;
    uint8_t stopped;
};

extern cpu_registers cpu_regs;
extern uint8_t ime;
extern uint8_t ei_pending;
extern uint8_t di_pending;
extern uint32_t speed_shift;      // 1 in the colour model's double speed
extern int32_t trace_countdown;   // instructions still to trace
extern FILE* trace_file;          // "./gbz80.txt", created at reset, never written
// Where cpu_reset creates the trace file; null for none (velkarn-headless,
// whose runs leave the working directory, a CI checkout, as it was).
extern const char* trace_file_path;
extern uint8_t cpu_dead;          // set by an undefined opcode: no more instructions
// Set by a program that reports an undefined opcode itself: the CPU then
// only sets cpu_dead, and the program prints the register line after its
// own message, with cpu_print_undefined_line.
extern uint8_t cpu_undefined_line_deferred;
// The undefined opcode's line on standard error, flushed: the registers as
// they stand (the CPU is dead, so as it found them), PC on the opcode.
void cpu_print_undefined_line(uint8_t opcode);

enum : uint8_t { FLAG_Z = 0x80, FLAG_N = 0x40, FLAG_H = 0x20, FLAG_C = 0x10 };

enum : uint8_t {
    INT_VBLANK = 0x01, INT_STAT = 0x02, INT_TIMER = 0x04, INT_SERIAL = 0x08, INT_JOYPAD = 0x10,
};

void cpu_reset();
void cpu_run(uint32_t target);
void cpu_enter_interrupt(uint16_t vector);
void request_interrupt(uint8_t bit, uint16_t vector);
// IF or IE was written: an interrupt that this makes due is serviced at the
// end of the instruction in progress, as after any instruction.
void cpu_interrupts_changed();
// Closes the trace file if it was opened.
void cpu_close_trace();
void cpu_clear_state();
