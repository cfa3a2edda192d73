// The divider DIV and the programmable timer TIMA/TMA/TAC, both driven by
// the console's 16-bit system counter, which advances once per CPU clock
// cycle (so twice as fast per line in double speed).  Nothing here steps on
// its own: the counter is worked out from cycle_counter, and TIMA is brought
// up to the cycle of whatever touches it (a register access, the CPU loop at
// the timer's next interrupt request, the end of a line).
#pragma once
#include <cstdint>

// The system counter at cycle 0 of the current line: at cycle t it stands at
// system_counter_base + t (16 bits).  DIV is its upper byte.
extern uint16_t system_counter_base;
// The cycle up to which TIMA has counted.
extern uint32_t tima_synced_at;
// An overflow in progress: TIMA reads 0 from the overflow until
// tima_reload_at, where TMA is copied into it and the timer interrupt is
// requested; for the M-cycle after that, a TIMA write is lost and a TMA write
// goes to TIMA as well.  TIMA_RELOAD_NONE when no overflow is that recent.
enum : uint8_t { TIMA_RELOAD_NONE, TIMA_RELOAD_PENDING, TIMA_RELOAD_DONE };
extern uint8_t tima_reload_state;
extern uint32_t tima_reload_at;

// The cycle of the timer's next interrupt request, valid while
// timer_event_due is set (TIMA counts, or an overflow is in progress).  The
// CPU loop folds it into its deadline.
extern uint8_t timer_event_due;
extern uint32_t timer_event_at;

// The system counter at cycle now.
inline uint16_t system_counter(uint32_t now) { return static_cast<uint16_t>(system_counter_base + now); }
// The first cycle after cycle after at which the counter bit that falls once
// every period cycles (a power of two) falls: TIMA's input and the serial
// clock are such bits.
inline uint32_t system_counter_next_fall(uint32_t after, uint32_t period) {
    return after + period - (system_counter(after) & (period - 1));
}

// The counter as the cartridge finds it at its first instruction (cycle now):
// 0xABCC on the monochrome console, DIV 0 on the colour one.
void timer_start(uint32_t now, bool colour);
// TIMA, and the reload of an overflow, brought up to cycle now.
void timer_sync(uint32_t now);
// Reads and writes of DIV (FF04), TIMA (FF05), TMA (FF06) and TAC (FF07) at
// cycle now.  A DIV write (any byte) clears the whole counter, as STOP does
// (timer_counter_reset); either, and a TAC write, ends a count on a selected
// bit that was 1, which TIMA sees as the falling edge it counts on.
uint8_t timer_div_read(uint32_t now);
uint8_t timer_tima_read(uint32_t now);
void timer_counter_reset(uint32_t now);
void timer_tima_write(uint32_t now, uint8_t value);
void timer_tma_write(uint32_t now, uint8_t value);
void timer_tac_write(uint32_t now, uint8_t value);
// The line of line_length cycles ends at now (the counter past it): the timer
// is brought up to now and its times move back by the line's length.
void timer_line_end(uint32_t now, uint32_t line_length);
// The event, worked out again from the state (after a save state is put back).
void timer_plan_event();
void timer_clear_state();
