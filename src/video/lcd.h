// LCD timing: the line counter, LY, STAT and the VBlank / STAT interrupts.
// lcd_step runs three times per scanline, at cycles 0, 204 and 285.
#pragma once
#include <cstdint>

extern uint8_t ly_counter;
extern uint32_t lcd_last_mode;

int lcd_reset();
void lcd_step(uint32_t mode);
void lcd_clear_state();
