// Machine reset, the scanline, and power-off: the order in which the
// subsystems are brought up, and the CPU slices of one line.
#include "host/machine.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "cpu/cpu_sleep.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/high_page.h"
#include "memory/mbc.h"
#include "memory/oam_dma.h"
#include "memory/plain_schedule.h"
#include "memory/rom.h"
#include "memory/sound_length.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"

void machine_reset() {
    memory_reset();
    cpu_reset();
    lcd_reset();
    palette_reset();
}

// The CPU runs to each of the line's boundaries, the LCD making its change
// at each: on a visible line the start of mode 0 (where the line is drawn,
// mode 3's start being made there too) and the end; on a line of the
// vertical blank, the moment 4 cycles in where there is one, and the end.
// A boundary at which nothing changes lies at the line's start and is
// passed without a run; a line in which the LCD was switched on has its
// boundaries moved to follow that cycle, and the CPU runs on to them.  The
// cycles an instruction ran past the line's end belong to the next line,
// whose count starts with them, and the devices' times move back with the
// counter (cpu_line_end), an OAM DMA copy's after the bytes due by the
// line's end are in.  speed_shift is read afresh for each boundary, so a
// speed switch made by the CPU in the middle of a line (which ends the
// CPU's slice) already applies to the rest of it, the line's end included.
// A halted CPU that nothing can wake before a boundary sleeps to it without
// a run (cpu_sleeps_through); a quiet line, whose changes nobody sees
// before its end, is run whole when the CPU waits through all of it,
// halted or in a jump to itself (lcd_next_line_quiet, cpu_wait_step),
// without a look at its boundaries; the quiet lines after it that the CPU
// waits through too (lcd_quiet_lines_ahead) are run as a move of LY and a
// drawing, one by one (scanline_run) or, after the frame loop's poll, one
// after another up to the next (scanline_run_waited).  The line and the
// CPU's slices stay
// functions of their own in the optimised build (tools/bench.sh counts the
// host's work in each).
//
// The plain schedule (plain_schedule.h) runs the same line with every
// shortcut of it off: each instruction, and each M-cycle of a halted or
// stopped CPU, is a slice of its own, after which the OAM DMA copies the
// bytes whose M-cycles have come and the boundary is looked up afresh, and
// the renderers keep nothing from one change of the LCD to the next.
namespace {

// The line is over: the OAM DMA copies the bytes due by its end, the VRAM
// DMA's times move back with the counter as the devices' do, and the frame
// is whole or not.
inline bool line_end(uint32_t boundary) {
    oam_dma_line_ended(boundary);
    vram_dma_line_ended(boundary);
    cpu_line_end(boundary);
    return lcd_line_ended(boundary);
}

[[gnu::noinline]] bool scanline_run_plainly() {
    render_forget_kept();
    lcd_line_begin();
    do {
        // One M-cycle on, or the boundary if it comes first: a slice no
        // instruction fits in whole, and no more than one M-cycle of a CPU
        // that is halted, stopped or held by the VRAM DMA.
        for (uint32_t boundary; cpu_regs.cycle_counter < (boundary = lcd_boundary());) {
            cpu_run(std::min(boundary, cpu_regs.cycle_counter + 4));
            oam_dma_catch_up();
        }
        render_forget_kept();
    } while (lcd_boundary_reached());
    return line_end(lcd_boundary());
}

// The CPU goes on waiting through the next line, one of the quiet lines
// after a quiet line (lcd_quiet_lines_ahead), as it waited through that
// one: no request enabled in IE, no press, a timer that neither counts nor
// reloads, no serial transfer, and no OAM DMA copy running.  The lines
// ahead change none of that (they raise no interrupt, and the renderers
// touch none of it).  Halted, or in a jump to itself whose steps fit a
// line a whole number of times, it stands where the wait
// through the line before left it, and the wait through this one leaves it
// there again: its counter does not move.  Nothing but the CPU's own
// instructions (and a state put back, which plans no line ahead) changes
// what it waits in, so that is not looked at again.
inline bool cpu_waits_on() {
    return !oam_dma_running() &&
           !(joypad_new_presses | cpu_requested_interrupts() | timer_event_due | tima_reload_state | serial_bits_left);
}

// Such a line, of `length` CPU cycles: the LCD moves LY on and draws it
// (watched: with the line's plan made, as for a line after which the
// machine is looked at), and the devices' line end is the one of a CPU
// that waits with the timer and the serial port still.
template <bool watched>
inline bool quiet_line_waited(uint32_t length) {
    --lcd_quiet_lines_ahead;
    if (watched) lcd_quiet_line_again();
    else lcd_quiet_line_unwatched();
    vram_dma_line_ended(length);
    cpu_line_waited(length);
    return lcd_line_ended(length);
}

}  // namespace

[[gnu::noinline]] bool scanline_run() {
    if (lcd_quiet_lines_ahead && cpu_waits_on()) return quiet_line_waited<true>(lcd_line_end_cycle());
    if (plain_schedule) [[unlikely]]
        return scanline_run_plainly();
    // The wait through a quiet line stops at mode 0's start, at the end of
    // one of its steps, so it ends where one wait to the end would.
    if (lcd_next_line_quiet()) {
        if (uint32_t step = cpu_wait_step()) {
            uint32_t woken = cpu_wait_end(lcd_line_end_cycle(), step);
            if (cpu_could_wait_to(woken)) {
                lcd_quiet_line_run(step);
                cpu_regs.cycle_counter = woken;
                if (lcd_line_end_cycle() % step == 0) lcd_quiet_lines_plan();
                return line_end(lcd_line_end_cycle());
            }
        }
    }
    lcd_line_begin();
    do {
        uint32_t boundary = lcd_boundary();
        if (cpu_regs.cycle_counter < boundary && !cpu_sleeps_through(boundary)) cpu_run(boundary);
    } while (lcd_boundary_reached());
    return line_end(lcd_boundary());
}

// What the CPU waits in, and the speed, are the CPU's to change: they are
// looked at once for all the lines.  Nothing looks at the machine until the
// last is over, whose plan is made then.  The lines ahead beyond `end` are
// left for after it (kept), and the lines run are counted in a register.
[[gnu::noinline]] bool scanline_run_waited(uint64_t& lines, uint64_t end) {
    if (lines >= end || !lcd_quiet_lines_ahead || !cpu_waits_on()) return false;
    uint32_t length = lcd_line_end_cycle();
    uint64_t room = end - lines;
    uint32_t kept = room < lcd_quiet_lines_ahead ? lcd_quiet_lines_ahead - static_cast<uint32_t>(room) : 0;
    uint64_t run = 0;
    bool whole = false;
    while (lcd_quiet_lines_ahead > kept && !whole) {
        ++run;
        whole = quiet_line_waited<false>(length);
    }
    lines += run;
    lcd_quiet_lines_watched();
    return whole;
}

void machine_power_off() {
    cpu_close_trace();
    cpu_clear_state();
    timer_clear_state();
    serial_clear_state();
    memory_clear_state();
    high_page_clear_state();
    oam_dma_clear_state();
    vram_dma_clear_state();
    mbc_clear_state();
    sound_clear_state();
    lcd_clear_state();
    palette_clear_state();
    render_clear_state();
    joypad_clear_state();
    program_keys_clear_state();
    rom_unload();
}
