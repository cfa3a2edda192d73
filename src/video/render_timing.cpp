// How long the drawing of a line takes (the length of its mode 3), from
// what the renderer will draw on it: 172 cycles, plus the pixels of the
// first tile that SCX scrolls away, 6 when the window starts on the line,
// and the sprites' fetches.
#include "memory/stores.h"
#include "video/render_tiles.h"

unsigned render_mode3_extra() {
    uint8_t lcdc = io_regs[IO_LCDC];
    int window_start = window_start_column(lcdc);
    unsigned extra = io_regs[IO_SCX] & 7u;
    if (window_start < SCREEN_WIDTH) extra += 6;
    return extra + sprites_fetch_cycles(window_start);
}
