// The machine as a whole: reset, one scanline, and the return of all machine
// state to what it is at process start (tests and the headless runner).
#pragma once

// memory_reset, then cpu_reset, then lcd_reset, then palette_reset.
void machine_reset();
// One console scanline: the three LCD mode steps, each followed by a CPU run
// to its cycle target (204, 285, 456, shifted left by speed_shift).
void scanline_run();
// Every store, register, table and flag back to zero as at process start;
// releases the cartridge image.
void machine_power_off();
