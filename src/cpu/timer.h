// The divider DIV and the programmable timer TIMA/TMA/TAC, counted in CPU
// clock cycles and advanced by the CPU loop.
#pragma once
#include <cstdint>

extern uint8_t div_counter;       // down-counter; DIV steps when it wraps
extern int32_t timer_countdown;   // cycles left before the next TIMA step
extern uint32_t timer_period;     // cycles per TIMA step, from TAC bits 1..0

void timer_tick(uint32_t elapsed);
void timer_catch_up(int32_t elapsed);
void timer_div_write();
void timer_tac_write(uint8_t value);
void timer_clear_state();
