// A model of the scanline renderers for the tests, written pixel by pixel
// from the rules of the console: a whole line decides each pixel by
// comparing the tile and the top sprite there, as the console does, rather
// than by painting passes; the passes on their own look up each pixel's
// tile, row and colour with nothing prepared, skipped or shared.  The
// renderers must draw exactly the lines it draws.
#pragma once
#include <cstdint>

#include "video/render.h"

struct model_line {
    uint16_t pixels[SCREEN_WIDTH];
};

// The passes, each over a line as it stands, for line ly_counter.
void model_sprites(model_line& line, uint8_t priority, uint8_t force);
void model_background_cgb(model_line& line, uint8_t priority, uint8_t force);
void model_window_cgb(model_line& line, uint8_t priority, uint8_t force);
// Line ly_counter whole, from its clear colour, in the cartridge's mode.
model_line model_draw_line();
