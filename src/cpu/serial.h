// The serial port with no partner connected.  A transfer on the internal
// clock (SC written with bits 7 and 0 set) shifts its eight bits out at
// 8192 Hz, 512 cycles a bit; the line in reads high all the while, so the
// byte received is 0xFF.  On the external clock nothing ever shifts and the
// transfer waits for good, as on the console without a cable.
#pragma once
#include <cstdint>

// Cycles of the CPU clock until the transfer in progress ends; 0 when none
// is.  The clock follows the CPU's, so in double speed the same count is
// half the time.
extern uint32_t serial_cycles_left;

constexpr uint32_t SERIAL_TRANSFER_CYCLES = 8 * 512;
// The colour model's fast clock (SC bit 1): 262144 Hz, 16 cycles a bit.
constexpr uint32_t SERIAL_FAST_TRANSFER_CYCLES = 8 * 16;

// A write to SC (FF02), after the byte is stored: starts a transfer on the
// internal clock, and ends one that bit 7 clear calls off.
void serial_control_write(uint8_t value);
// Counts cycles off the transfer in progress, and at its end SB holds 0xFF,
// SC bit 7 clears and the serial interrupt is requested.
void serial_count_down(uint32_t elapsed);
void serial_clear_state();

// Called with every settlement of the timer, so it is one test when no
// transfer runs, and the rest stays out of the settlements' way.
inline void serial_count(uint32_t elapsed) {
    if (serial_cycles_left != 0) [[unlikely]]
        serial_count_down(elapsed);
}
