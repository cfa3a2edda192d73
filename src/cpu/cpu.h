// The gbz80 CPU: register record, execution loop, interrupts, HALT and STOP.
// Instruction handlers live in the ops_*.cpp files, the timer in timer.h.
#pragma once
#include <cstdint>
#include <cstdio>

// Byte order makes each pair a little-endian 16-bit value: AF, BC, DE, HL.
struct cpu_registers {
    uint8_t F, A, C, B, E, D, L, H;
    uint16_t SP, PC;
    // CPU clock cycles since the start of the scanline: the one time of the
    // machine, which every device reads when one of its registers is touched.
    //
    // Within an instruction the counter moves one M-cycle (4 cycles) at a
    // time, before each memory access: an instruction that starts at c
    // fetches its opcode at c, makes its next access at c + 4, the one after
    // at c + 8, internal M-cycles counted like the others, and ends at
    // c + 4 x its M-cycles.  So a read or write handler that looks at the
    // counter sees the cycle of its own access.  The interrupt dispatch is
    // the same: starting at d, it pushes PC's high byte at d + 8, the low
    // byte at d + 12, and ends at d + 20.  A device may add a constant of
    // its own (0-3) for where in the M-cycle it samples; it says so where
    // it does.
    //
    // An instruction that crosses a slice's target ends past it; at the end
    // of the line (cpu_line_end) the line's length is taken off, so such a
    // surplus carries into the next line and the counter at a line's start
    // is 0 or those few cycles.  A halted CPU keeps to the M-cycle grid of
    // the instructions around it.
    uint32_t cycle_counter;
    uint8_t halted;
    uint8_t stopped;
    // The HALT bug: a HALT that found an enabled request with IME clear did
    // not sleep, and left PC on itself.  The next opcode is fetched from the
    // byte after it without PC moving past that byte, so the byte is fetched
    // twice (cpu_run.cpp).
    uint8_t halt_bug;
};

extern cpu_registers cpu_regs;

// Whether cycle now has reached cycle at.  The devices' times are cycles of
// the current line compared by their difference, so that one lying before
// the line's start (or past its end) still compares right.
inline bool cycle_reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }
extern uint8_t ime;
extern uint8_t ei_pending;        // EI's change of IME, waiting (cpu_run.cpp)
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
// The scanline of line_length cycles is over: the counter and every time the
// devices keep against it move back by that length (scanline_run calls it
// after the line's last slice).
void cpu_line_end(uint32_t line_length);
// Sets the bit in IF.  The CPU looks at it at the end of the instruction in
// progress (or, made between slices, as the next slice starts), where it is
// dispatched to its source's vector if IME and IE allow, and where it ends
// HALT if IE allows.
void request_interrupt(uint8_t bit);
// The slice in progress ends after the instruction in progress, whatever
// its target: the line's boundaries have moved (a speed switch, the LCD
// switched on), and the scanline works them out again.
void cpu_end_slice();
// IF or IE was written: an interrupt that this makes due is dispatched at
// the end of the instruction in progress, as after any instruction.
void cpu_interrupts_changed();
// Closes the trace file if it was opened.
void cpu_close_trace();
void cpu_clear_state();
