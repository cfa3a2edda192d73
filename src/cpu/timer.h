// The divider DIV and the programmable timer TIMA/TMA/TAC, counted in CPU
// clock cycles and advanced by the CPU loop.
#pragma once
#include <cstdint>

extern uint8_t div_counter;       // down-counter; DIV steps when it wraps
extern int32_t timer_countdown;   // cycles left before the next TIMA step
extern uint32_t timer_period;     // cycles per TIMA step, from TAC bits 1..0

// One update with the cycles of one instruction: DIV steps once per wrap of
// div_counter below 0; TIMA steps at most once, when the countdown goes
// negative (a step still due is made by the next instruction's update).
void timer_tick(uint32_t elapsed);
// While the CPU is halted or stopped: all the cycles up to the slice's
// target at once, with every DIV and TIMA step that falls in them (the
// countdown carries the remainder to the next slice).  A negative count (the
// counter already past a target that a speed switch has lowered) changes
// nothing.
void timer_catch_up(int32_t elapsed);
// A write to DIV (FF04) clears it, whatever the byte.
void timer_div_write();
// A read of DIV (FF04).
uint8_t timer_div_read();
// A write to TAC (FF07) stores the byte, takes the period from bits 1..0 and
// zeroes the countdown, so the first step comes at the end of the writing
// instruction.
void timer_tac_write(uint8_t value);
// The period as TAC bits 1..0 name it, for a TAC put back from a save
// state.  (Only a TAC write sets the period, and TIMA counts only after
// one, so a period taken from TAC is the one the machine had whenever it
// matters.)
void timer_period_from_tac();
void timer_clear_state();

// Within a slice the CPU loop does not tick after every instruction: it runs
// instructions until cycle_counter reaches timer_deadline and then ticks all
// their cycles at once.  Ticked one by one, instructions of fewer than 256
// cycles step DIV once per wrap of div_counter, and a run ticked at once
// counts the wraps the same way; TIMA steps at most once per instruction, so
// while it counts the deadline is the end of the first instruction that can
// bring a step, and otherwise the slice's target; the end of a serial
// transfer (serial.h) is a deadline as well.  Until a settlement DIV
// lags behind; an instruction that reads or writes it settles first.  While
// the CPU's cpu_attention is raised the deadline is 0: the loop leaves at the
// end of the instruction in progress.
extern uint32_t timer_deadline;
// The slice starts with the timer up to date at now.
void timer_slice_begin(uint32_t now, uint32_t target);
// Ticks the run of instructions from the last settlement to now and sets the
// deadline.
void timer_settle(uint32_t now);
// The same for HALT's long count, up to the slice's target: every step in
// it is made, as in the catch-up of the slices after it.
void timer_settle_one(uint32_t now);
// The slice ends: the timer is brought up to date at now.
void timer_slice_end(uint32_t now);
