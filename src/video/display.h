// Display output through SDL 1.2: the 320x240 16-bit screen with the picture
// in its middle, and the frame pacing that is the emulator's only clock.
#pragma once
#include <cstdint>

extern int frame_pacing;
extern uint32_t last_frame_ticks;

// The picture's place on the 320x240 screen: (320 - 160) / 2, (240 - 144) / 2.
constexpr int DISPLAY_LEFT = 80;
constexpr int DISPLAY_TOP = 48;

// Starts SDL and makes SDL_Quit an exit handler, sets the screen mode
// (exits with status 1 if there is none), takes the pixel format from the
// screen surface, computes the shades, opens the event device and takes the
// first tick reading.
void video_open();
// Waits out the frame period, copies the frame, flips, takes SDL's events.
int present_frame(const uint16_t* frame);
// The copy: 144 rows of 160 pixels to row 48, column 80 of 16-bit pixels
// whose rows are pitch bytes apart.
void display_copy_frame(uint8_t* pixels, uint16_t pitch, const uint16_t* frame);
