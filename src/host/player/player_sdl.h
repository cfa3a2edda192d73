// The SDL program's part of the main loop: what it does once per frame
// (normal or fast-forward presentation, the rewind, the battery-save tick,
// the status line), after every line, in the pause wait, and with the requests that the
// player's keys leave.
#pragma once
#include <cstdint>

// While fast-forward is held at most this many frames are emulated per
// presented frame, and presented frames are at least this far apart: eight
// console frames last 8 x 16.74 ms, so eight in 17 ms stay under eight times
// the console's speed.
constexpr unsigned FAST_FORWARD_FRAMES = 8;
constexpr uint32_t FAST_FORWARD_PERIOD_MS = 17;
// While R is held, a step back in the rewind ring every this many frames
// presented: with a snapshot every four frames, twice the speed of play.
constexpr unsigned REWIND_PRESENTS_PER_STEP = 2;
// How long a message stays on the status line, and the pause wait's step.
constexpr uint32_t STATUS_SHOW_MS = 2000;
constexpr uint32_t PAUSE_POLL_MS = 20;

// Puts the program's hooks into frame_hooks.
void player_install_hooks();
// Shows text on the status line for STATUS_SHOW_MS.
void player_show_message(const char* text);
// What the status line shows when it has nothing else to say ("" at first).
void player_set_idle_status(const char* text);
// What the status line shows now ("" when the border is black).
const char* player_status_shown();
