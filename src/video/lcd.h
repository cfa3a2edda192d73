// LCD timing: the line counter, LY, STAT and the VBlank / STAT interrupts,
// the LCD stopped and restarted by LCDC bit 7, and the window's own line
// counter.  lcd_step runs three times per scanline, at cycles 0, 204 and 285.
#pragma once
#include <cstdint>

// The line the LCD is on, 0..153.  While the LCD is off it goes on counting
// the lines of the frame loop (whose frames are still presented), but LY
// reads 0.
extern uint8_t ly_counter;
extern uint32_t lcd_last_mode;
// 1 while the LCD is stopped (LCDC bit 7 found clear): LY 0, mode 0, no
// interrupts, a blank screen.
extern uint8_t lcd_off;
// 1 during the first frame after the LCD starts again, which the console
// does not show: its lines are not drawn and the screen stays blank.
extern uint8_t lcd_skip_frame;
// The window's tile row counter: 0 at the start of each frame, one more
// after each line on which the window was shown.
extern uint8_t window_line_counter;

int lcd_reset();
void lcd_step(uint32_t mode);
void lcd_clear_state();
