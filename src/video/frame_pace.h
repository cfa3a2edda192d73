// The frame pacing's schedule, apart from any clock: each frame has a
// deadline one console frame after the previous one's, so that time lost
// oversleeping one wait is made up at the next and the program keeps the
// console's own rate, and no frame comes sooner than 16 ms after the one
// before.  Times are nanoseconds of a monotonic clock.
#pragma once
#include <cstdint>

// A console frame: 70224 cycles of the 4194304 Hz clock, 16.7427 ms
// (59.73 frames per second).
constexpr uint64_t CONSOLE_FRAME_NS = 16742706;
// The least time between two presented frames.
constexpr uint64_t FRAME_FLOOR_NS = 16000000;

struct frame_pace {
    uint64_t due;    // the deadline of the next frame
    uint64_t shown;  // when the previous frame was presented
};

// The schedule of a screen that opens at now: the first frame is due one
// console frame later.
void frame_pace_start(frame_pace& pace, uint64_t now);
// When the next frame may be presented: at its deadline, and no sooner than
// floor_ns after the previous one.
uint64_t frame_pace_show_time(const frame_pace& pace, uint64_t floor_ns);
// A frame presented at now.  The next deadline is one console frame after
// this one's, but never earlier than now: after a stall (a slow host, a
// frame emulated late) the schedule stays at most one frame behind, so the
// program catches up that frame at most, at no more than one frame per
// 16 ms, rather than racing through every frame the stall cost.
void frame_pace_shown(frame_pace& pace, uint64_t now);
