// The machine as a whole: reset, one scanline, and the return of all machine
// state to what it is at process start (tests and the headless runner).
#pragma once
#include <cstdint>

// memory_reset, then cpu_reset, then lcd_reset, then palette_reset.
void machine_reset();
// One console scanline: the LCD begins the line, and the CPU runs to each of
// its boundaries (the ends of modes 2 and 3 and of the line, shifted left
// by speed_shift), the LCD making its change at each.  True when a frame is
// whole with it (lcd_line_ended).
bool scanline_run();
// The lines after it that the CPU waits through whole, as scanline_run would
// run them (the lines ahead of a quiet line, while nothing reaches the
// waiting CPU), one after another until the frame is whole, the next line
// is not one of them or `lines`, which counts each, reaches `end` (where
// something is due to reach the machine).  True when the frame is whole
// with the last.
bool scanline_run_waited(uint64_t& lines, uint64_t end);
// Every store, register, table and flag back to zero as at process start;
// releases the cartridge image.
void machine_power_off();
