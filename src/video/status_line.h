// The status line: a short text in the black border below the picture (rows
// 192-239 of the 320x240 screen), in a small built-in font of capital
// letters, digits, the space and "×", drawn twice its size in white.
#pragma once
#include <cstdint>

#include "video/display.h"
#include "video/render.h"

constexpr int STATUS_TOP = DISPLAY_TOP + SCREEN_HEIGHT;  // the first row below the picture
constexpr int STATUS_BOTTOM = SCREEN_MODE_HEIGHT;        // one past the last row
// A glyph is 5 x 7 dots, each dot drawn as 2 x 2 pixels, glyphs 12 pixels apart.
constexpr int STATUS_GLYPH_COLUMNS = 5, STATUS_GLYPH_ROWS = 7, STATUS_SCALE = 2;
constexpr int STATUS_ADVANCE = (STATUS_GLYPH_COLUMNS + 1) * STATUS_SCALE;

// The dots of a character (UTF-8 code point): 7 rows of 5, '#' for a lit
// dot; null for a character the font does not have.
const char* const* status_glyph(uint32_t code_point);

// Blackens the whole border below the picture in 16-bit pixels whose rows
// are pitch bytes apart, then draws text (UTF-8; "" leaves the border black)
// centred in it.  Characters the font lacks are left blank.
void status_line_draw(uint8_t* pixels, uint16_t pitch, const char* text);
