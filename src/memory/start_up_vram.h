// The VRAM the monochrome console's start-up program leaves: the header's
// logo in tiles 1-24, the registered-trademark sign in tile 25, and the two
// map rows at 0x9904 and 0x9924 that show them.
#pragma once

// Fills VRAM from the loaded image's header (the rest of VRAM stays 0).
void start_up_vram_fill();
