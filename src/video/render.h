// The scanline renderers: one whole line into frame_buffer at a time.
#pragma once
#include <cstdint>

constexpr int SCREEN_WIDTH = 160;
constexpr int SCREEN_HEIGHT = 144;

extern uint16_t frame_buffer[SCREEN_WIDTH * SCREEN_HEIGHT];
// Whether frame_buffer was drawn whole since a moment the host chose: the
// lines drawn since the frame began (or since the host set the count to 0),
// and a count of the pictures drawn whole, a frame whose 144 lines were all
// drawn since it began or a blank frame.  The rewind ring looks at the
// count at each snapshot: a picture drawn whole since the one before is
// one that playing the frames between again draws again.  A line drawn
// adds one, the LCD looks at the count as each frame ends: a few host
// instructions a frame.
extern uint32_t picture_lines_drawn;
extern uint32_t picture_wholes;

void render_line_dmg();
// A register the picture depends on (LCDC, SCY, SCX, BGP, OBP0, OBP1, WX)
// was written during the drawing of line LY, its M-cycle starting `at` LCD
// cycles after mode 3 began; it held `before` (render_cut.cpp).  The line
// is then drawn pixel by pixel, each pixel as the registers stood when the
// console drew it.
void render_cut_write(uint8_t reg, uint8_t before, int at);
bool render_line_cut_pending();
void render_line_cut();
// The writes kept for a line that is not drawn (the LCD stopped, a frame
// not shown) are dropped.
void render_cut_forget();
void render_line_cgb();
// One pass of sprites, or (colour mode) of background or window tiles: the
// entries or tiles whose priority bit 7 equals priority, or all with force
// (colour mode only).  priority 0x81 matches nothing.
void render_sprites(uint8_t priority, uint8_t force);
void render_bg_cgb(uint8_t priority, uint8_t force);
void render_window_cgb(uint8_t priority, uint8_t force);
// How much longer than its 172 cycles drawing line LY takes: the fine
// scroll, the window's start and the sprites.
unsigned render_mode3_extra();
// Every pixel of the frame blank (the display off).
void render_blank_frame();
// The frame buffer was written whole from outside (a save state's picture):
// the renderers keep nothing of what they drew into it.
void render_frame_replaced();
void render_clear_state();
// Drops everything the renderers keep from one line to the next (the
// background strips, the lines' copies of them, the sprite tables and
// their groups), so that what they draw next is worked out afresh: the
// plain schedule calls it before each change of the LCD.
void render_forget_kept();
