// Display output through SDL 1.2: the 320x240 16-bit screen with the picture
// in its middle, and the frame pacing that is the emulator's only clock.
#pragma once
#include <cstdint>

extern int frame_pacing;
extern uint32_t last_frame_ticks;

void video_open();
int present_frame(const uint16_t* frame);
