// PLACEHOLDER: the CPU and timer come with their issue.
#include "cpu/cpu.h"
#include "cpu/timer.h"

// Lets emulated time pass without executing instructions: a run only moves the cycle counter, and
// interrupt requests and timer calls change nothing.
cpu_registers cpu_regs;
uint8_t ime, ei_pending, di_pending, cpu_dead;
uint32_t speed_shift;
int32_t trace_countdown;
FILE* trace_file;
uint8_t div_counter;
int32_t timer_countdown;
uint32_t timer_period;

// Sets PC alone; the other registers and the counter keep their values.
void cpu_reset() { cpu_regs.PC = 0x100; }
// Lands exactly on target, with no surplus cycles to carry over.
void cpu_run(uint32_t target) { cpu_regs.cycle_counter = target; }
void cpu_enter_interrupt(uint16_t) {}
void request_interrupt(uint8_t, uint16_t) {}
void cpu_joypad_pressed() {}
void cpu_close_trace() {}
void cpu_clear_state() {}
void timer_tick(uint32_t) {}
void timer_catch_up(int32_t) {}
void timer_div_write() {}
void timer_tac_write(uint8_t) {}
void timer_clear_state() {}
