// The frame pacing's deadlines (frame_pace.h): pure arithmetic on the times
// the screen code reads from its clock.
#include "video/frame_pace.h"

#include <algorithm>

void frame_pace_start(frame_pace& pace, uint64_t now) {
    pace.shown = now;
    pace.due = now + CONSOLE_FRAME_NS;
}

uint64_t frame_pace_show_time(const frame_pace& pace, uint64_t floor_ns) {
    return std::max(pace.due, pace.shown + floor_ns);
}

void frame_pace_shown(frame_pace& pace, uint64_t now) {
    pace.due = std::max(pace.due + CONSOLE_FRAME_NS, now);
    pace.shown = now;
}
