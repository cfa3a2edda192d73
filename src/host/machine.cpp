// Machine reset, the scanline, and power-off: the order in which the
// subsystems are brought up, and the three CPU slices of one line.
#include "host/machine.h"

#include "cpu/cpu.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/high_page.h"
#include "memory/mbc.h"
#include "memory/rom.h"
#include "memory/sound_length.h"
#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"

void machine_reset() {
    memory_reset();
    cpu_reset();
    lcd_reset();
    palette_reset();
}

// Cycle targets of the line: end of mode 0, end of mode 2, end of the line.
// speed_shift is read afresh for each, so a speed switch made by the CPU in
// the middle of a line already applies to the next target.  The line's end
// takes its length off the counter, which keeps what the last instruction
// ran past it.
void scanline_run() {
    lcd_step(0);
    cpu_run(204u << speed_shift);
    lcd_step(2);
    cpu_run(285u << speed_shift);
    lcd_step(3);
    uint32_t line_end = 456u << speed_shift;
    cpu_run(line_end);
    cpu_line_end(line_end);
}

void machine_power_off() {
    cpu_close_trace();
    cpu_clear_state();
    timer_clear_state();
    serial_clear_state();
    memory_clear_state();
    high_page_clear_state();
    mbc_clear_state();
    sound_clear_state();
    lcd_clear_state();
    palette_clear_state();
    render_clear_state();
    joypad_clear_state();
    program_keys_clear_state();
    rom_unload();
}
