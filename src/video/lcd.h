// LCD timing: the line counter, the modes of a line and their lengths, LY,
// STAT and the one STAT interrupt line, VBlank, the LCD stopped and started
// by LCDC bit 7, and the window's Y condition and line counter.  The
// scanline loop runs each line as CPU runs between the line's boundaries
// (lcd_boundary, lcd_boundary_reached); between them the LCD answers LY,
// STAT and the OAM lock from cpu_regs.cycle_counter.
#pragma once
#include <cstdint>

#include "cpu/cpu.h"

// The last line of the picture: once it is over, the frame is drawn whole.
constexpr uint8_t LCD_LAST_VISIBLE_LINE = 143;
// A console frame in LCD cycles: 154 lines of 456.
constexpr uint32_t LCD_FRAME_CYCLES = 154 * 456;

// The line the LCD is on, 0..153.  While the LCD is off it goes on counting
// the lines of the frame loop (whose frames are still presented), but LY
// reads 0.
extern uint8_t ly_counter;
// The mode whose STAT source counts, as the last boundary left it: 0, 1 or
// 2, or 3 (mode 3, and the start of the first line after the LCD is
// switched on, which reads mode 0 but is no horizontal blank).
extern uint32_t lcd_last_mode;
// 1 while the LCD is stopped (LCDC bit 7 clear): LY 0, mode 0, no
// interrupts, a blank screen.
extern uint8_t lcd_off;
// 1 during the first frame after the LCD starts again, which the console
// does not show: its lines are not drawn and the screen stays blank.
extern uint8_t lcd_skip_frame;
// The window's tile row counter: 0 at the start of each frame, one more
// after each line on which the window was drawn.
extern uint8_t window_line_counter;
// The window's Y condition: 0 as each frame begins, 1 from the line that
// begins with LY = WY on.
extern uint8_t window_y_reached;
// The level of the STAT interrupt line, which requests LCD STAT only when
// it rises.
extern uint8_t lcd_stat_line;
// 1 on line 0 after the LCD is switched on, whose timing differs.
extern uint8_t lcd_first_line;
// The line in progress: the CPU cycle at which it began (0 except on the
// line the LCD was switched on in), the LCD cycle at which its mode 0
// begins, and which of its three boundaries comes next (3: none, the line
// is over).  On a visible line boundary 0 is mode 0's start, which makes
// mode 3's first (and boundary 1 with it) unless a STAT or LYC write made
// after mode 3 began has made it already (lcd_catch_up, which leaves
// boundary 1, mode 0 alone, next).
extern uint32_t lcd_line_origin;
extern uint16_t lcd_mode0_at;
extern uint8_t lcd_next_boundary;
// The LCD cycles of the line's three boundaries (and the end again, for a
// line whose boundaries are all passed), worked out from the state above
// whenever it changes.
extern uint16_t lcd_boundary_cycles[4];

int lcd_reset();
void lcd_clear_state();
// After a save state is put back: the line and its times wrapped into what
// a line can hold.
void lcd_state_loaded();

// The scanline loop: begin the next line, then run the CPU to each
// boundary and report it reached, until that says the line is over.
void lcd_line_begin();
// The CPU cycle of the line's next boundary (its end last).  speed_shift
// is read afresh, so a speed switch made by the CPU in the middle of a line
// already lengthens what is left of it.
inline uint32_t lcd_boundary() {
    return lcd_line_origin + (uint32_t{lcd_boundary_cycles[lcd_next_boundary]} << speed_shift);
}
// The LCD cycles run since the last frame was whole (lcd_line_ended).
extern uint32_t lcd_frame_cycles;
// The scanline loop's line is over after `line_cycles` CPU cycles.  True
// when a frame is whole with it: at the end of line 143, or, where the LCD
// has been off or restarted so that no line 143 ended, one console frame
// (LCD_FRAME_CYCLES) after the last frame, as the lines of an LCD that
// stays off make frames.  So frames go on being presented, and all that
// runs at each frame (the player's events, pacing and battery save, the
// runner's frame count, recordings) goes on, whatever a cartridge does
// with LCDC.
bool lcd_line_ended(uint32_t line_cycles);
// The change due at the next boundary, which has been reached.
void lcd_boundary_event();

// A quiet line: one whose changes nobody can see before its end, when the
// CPU sleeps through it.  Such a line raises no interrupt (no STAT source
// that is enabled holds or raises the STAT line in it, and it is not line
// 144 with its VBlank), has no moment of its own in the vertical blank
// (lines 144 and 153 do), and is neither line 0 nor a line of an LCD that
// is off or was switched on in the line before.  Most lines of a game that
// waits for VBlank are quiet.  The plain schedule has none.
bool lcd_next_line_quiet();
// The next line run whole: the CPU's wait, of steps of `step` cycles, goes
// on to mode 0's start (cpu_wait_end) where an OAM DMA copy is running, the
// line is drawn, and the LCD is left as its boundaries would leave it; the
// scanline loop then takes the wait on to the line's end.  The STAT line
// and IF are as they were, which is what a quiet line's boundaries leave
// them.
void lcd_quiet_line_run(uint32_t step);
// How many of the lines after a quiet line just run are quiet too, while
// STAT and LYC stand: lcd_quiet_lines_plan works it out, and anything that
// could change it (a line run by its boundaries, a write to STAT, LYC or
// LCDC bit 7, a state put back, a reset) makes it 0.  The scanline loop
// plans them after a wait whose steps fit a line a whole number of times
// (a halted CPU's M-cycles; a JR to itself; a JP to itself at double
// speed), so that the CPU stands where the wait through the quiet line
// left it, and runs such a line, no OAM DMA copy running, as
// lcd_quiet_line_again (LY and the LY=LYC flag move on, a line of the
// picture is drawn), then the line's end.
extern uint8_t lcd_quiet_lines_ahead;
void lcd_quiet_lines_plan();
void lcd_quiet_line_again();
// The same for lines run one after another with nothing to look at the
// machine between them: the length of each one's drawing, which nothing
// reads once the line is over, is worked out only for the last, as the
// run ends (lcd_quiet_lines_watched), from the registers that none of the
// lines changed.
void lcd_quiet_line_unwatched();
void lcd_quiet_lines_watched();
// The CPU cycle of the next line's end, from the line's start.
constexpr uint32_t LCD_LINE_CYCLES = 456;
inline uint32_t lcd_line_end_cycle() { return LCD_LINE_CYCLES << speed_shift; }
// Makes the change due at the boundary once cycle_counter has reached it;
// false when that was the end of the line.  A boundary not yet reached (the
// LCD switched on meanwhile moved it) is for the CPU to run to first.
inline bool lcd_boundary_reached() {
    if (cpu_regs.cycle_counter < lcd_boundary()) return true;
    if (lcd_next_boundary >= 2) return false;
    lcd_boundary_event();
    return true;
}

// Register accesses of the CPU, at cpu_regs.cycle_counter.
uint8_t lcd_stat_read();
uint8_t lcd_ly_read();
// Before STAT or LYC is written: the LCD brought up to the access's cycle
// (mode 3's start, which the scanline loop makes only as mode 0 begins).
void lcd_catch_up();
// STAT's sources or LYC written: the line is looked at again.
void lcd_stat_changed();
// LCDC, SCY, SCX, BGP, OBP0, OBP1 or WX written with a new value (the
// register's io_regs index), which held `before`: a write during the line's
// drawing cuts it there.
void lcd_picture_written(uint8_t reg, uint8_t before);
// LCDC written with bit 7 going from `before` to the stored value.
void lcd_control_written(uint8_t before);
// Whether the LCD holds OAM (OAM scan and drawing), or VRAM (drawing), at
// this cycle.
bool lcd_oam_locked();
bool lcd_vram_locked();
// Whether a write at this cycle is made in the horizontal blank of a line
// of the picture.
bool lcd_in_hblank();
// The same for CPU writes.
bool lcd_oam_write_locked();
bool lcd_vram_write_locked();
// The row of OAM (0-19, 8 bytes each) that the OAM scan reads in the
// M-cycle starting at CPU cycle `cycle` of the line in progress (or just
// past its end), or -1 while it reads none: LCD off, the vertical blank,
// modes 3 and 0, and the first line after the LCD is switched on, which has
// no scan.
int lcd_oam_scan_row(uint32_t cycle);
