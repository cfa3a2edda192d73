// Display output through SDL 1.2: the 320x240 16-bit screen with the picture
// in its middle, and the frame pacing that is the emulator's only clock.
#pragma once
#include <cstdint>

#include "video/frame_pace.h"

extern int frame_pacing;
// The deadline of the next frame and the time the previous one was shown.
extern frame_pace display_pace;

// The screen mode, and the picture's place on it: (320 - 160) / 2,
// (240 - 144) / 2.
constexpr int SCREEN_MODE_WIDTH = 320;
constexpr int SCREEN_MODE_HEIGHT = 240;
constexpr int DISPLAY_LEFT = 80;
constexpr int DISPLAY_TOP = 48;

// Starts SDL and makes SDL_Quit an exit handler, sets the screen mode
// (exits with status 1 if there is none), takes the pixel format from the
// screen surface, computes the shades, opens the event device and starts
// the frame schedule.
void video_open();

// Waits for the frame's deadline (and at least 16 ms since the previous
// frame), copies the frame, flips, takes SDL's events.
int present_frame(const uint16_t* frame);
// The same with no deadline, only a least time since the previous frame
// (fast-forward).
int present_frame_after(const uint16_t* frame, uint32_t period_ms);
// Whether period_ms have passed since the previous presented frame (always,
// with pacing off).
bool display_frame_due(uint32_t period_ms);
// SDL's events: the keyboard drives the keys of the event device, closing
// the window asks to quit.  present_frame takes them after each frame.
void display_take_events();
// Draws text on the status line below the picture ("" blackens it) and
// shows it at once.
void display_show_status(const char* text);
// The copy: 144 rows of 160 pixels to row 48, column 80 of 16-bit pixels
// whose rows are pitch bytes apart.
void display_copy_frame(uint8_t* pixels, uint16_t pitch, const uint16_t* frame);
