// The machine's plain schedule: a switch, for the test suite and the fuzzer
// only, that turns every shortcut of the emulation off.  With it set each
// instruction runs as its own step, every LCD boundary is run, a halted CPU
// sleeps no further than its next M-cycle, a jump to itself is not skipped,
// no strip, line or sprite record is kept from one line to the next, and
// every DMA byte is copied in its own M-cycle.  A shortcut is right only if
// the machine it leaves is the one the plain schedule leaves, at the end of
// every line; the tests compare the two.
#pragma once
#include <cstdint>

// 0 (the default: every shortcut on) or 1.  Set before machine_reset and
// left alone for the run.
extern uint8_t plain_schedule;
