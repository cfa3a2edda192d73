// The divider DIV and the programmable timer TIMA/TMA/TAC, counted in CPU
// clock cycles and advanced by the CPU loop.
#pragma once
#include <cstdint>

#include "memory/stores.h"

extern uint8_t div_counter;       // down-counter; DIV steps when it wraps
extern int32_t timer_countdown;   // cycles left before the next TIMA step
extern uint32_t timer_period;     // cycles per TIMA step, from TAC bits 1..0

// One TIMA step, with the reload from TMA and the Timer interrupt on overflow.
void timer_step();

// DIV steps at most once per update, when div_counter wraps below 0: an
// update of exactly 256 cycles leaves it as it was.
inline void timer_divider_step(uint32_t elapsed) {
    uint8_t before = div_counter;
    auto after = static_cast<uint8_t>(before - elapsed);
    io_regs[IO_DIV] = static_cast<uint8_t>(io_regs[IO_DIV] + (after > before));
    div_counter = after;
}

// After every instruction, with the cycles it took.  TIMA steps at most once,
// when the countdown has gone negative.  Inline: it runs after every
// instruction, and its common path is a subtraction and a compare.
inline void timer_tick(uint32_t elapsed) {
    timer_divider_step(elapsed);
    if (io_regs[IO_TAC] & 0x04) {
        timer_countdown -= static_cast<int32_t>(elapsed);
        if (timer_countdown < 0) timer_step();
    }
}

// While the CPU is halted or stopped: all the cycles up to the slice's
// target at once.  A negative count (the counter already past a target that
// a speed switch has lowered) changes nothing.
void timer_catch_up(int32_t elapsed);
// A write to DIV (FF04) clears it, whatever the byte.
void timer_div_write();
// A write to TAC (FF07) stores the byte, takes the period from bits 1..0 and
// zeroes the countdown, so the first step comes at the end of the writing
// instruction.
void timer_tac_write(uint8_t value);
void timer_clear_state();
