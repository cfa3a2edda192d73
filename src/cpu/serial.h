// The serial port with no partner connected.  A transfer on the internal
// clock (SC written with bits 7 and 0 set) shifts its eight bits out on the
// falling edges of the serial clock, which the system counter drives: bit 8
// (8192 Hz) or, with the colour model's fast clock (SC bit 1), bit 3
// (262144 Hz), both twice as fast in double speed as the counter is.  The
// line in reads high all the while, so the byte received is 0xFF.  On the
// external clock nothing ever shifts and the transfer waits for good, as on
// the console without a cable.
#pragma once
#include <cstdint>

// Bits still to shift in the transfer in progress (0: none), counted up to
// serial_synced_at; the transfer ends at serial_event_at.
extern uint8_t serial_bits_left;
extern uint32_t serial_synced_at;
extern uint32_t serial_event_at;

// The bytes sent: SB as it stood at each write of SC with bit 7 set (on
// either clock), the moment a byte counts as sent, whatever the port does
// with it afterwards.  A ring that a watcher (the headless runner) empties
// between scanlines, which no line can overrun: SC writes take at least two
// M-cycles, so a line holds at most 114 of them.
constexpr uint32_t SERIAL_SENT_RING = 256;
extern uint8_t serial_sent[SERIAL_SENT_RING];
extern uint32_t serial_sent_count;  // bytes ever sent; the newest is at (count - 1) % SERIAL_SENT_RING

// A write to SC (FF02) at cycle now, after the byte is stored: starts a
// transfer on the internal clock, and ends one that bit 7 clear calls off.
void serial_control_write(uint32_t now, uint8_t value);
// The transfer brought up to cycle now: at its end SB holds 0xFF, SC bit 7
// clears and the serial interrupt is requested.
void serial_sync(uint32_t now);
// The system counter is about to be cleared at now: a serial clock bit that
// was 1 falls, which shifts a bit.
void serial_counter_reset(uint32_t now);
// The end of the transfer worked out again (the counter was cleared, or a
// save state put back).
void serial_plan_event();
// As timer_line_end; made before it, while the counter's base is still the
// line's.
void serial_line_end(uint32_t now, uint32_t line_length);
void serial_clear_state();
