// The frame schedule on a fake clock: a host whose every wait oversleeps
// still presents frames at the console's rate, not at the rate of the
// waits; frames never come sooner than 16 ms apart; after a stall the
// program catches up one frame at most, and fast.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "video/frame_pace.h"

namespace {

// The fake host: each frame takes `work` to emulate, and each wait wakes
// `late` after the time asked for.  Returns the times frames were shown.
struct fake_host {
    uint64_t now = 1000000000u;
    frame_pace pace{};
    std::vector<uint64_t> shown;

    fake_host() { frame_pace_start(pace, now); }
    void frame(uint64_t work, uint64_t late) {
        now += work;
        uint64_t at = frame_pace_show_time(pace, FRAME_FLOOR_NS);
        if (at > now) now = at + late;
        frame_pace_shown(pace, now);
        shown.push_back(now);
    }
};

// Up to 0.5 ms late on every wait (a sleep's usual overshoot is a tenth of
// that): 600 frames still take the console's 600 frames, 10.05 s, where
// 16 ms waits counted from the end of the previous one took 9.6 s plus the
// overshoots, and games ran about 4% fast.
TEST(FramePace, OversleepingDoesNotAddUp) {
    for (uint64_t late : {0ull, 50000ull, 500000ull}) {
        fake_host host;
        uint64_t start = host.now;
        for (int i = 0; i < 600; ++i) host.frame(2000000, late);
        uint64_t took = host.shown.back() - start;
        EXPECT_GE(took, 600 * CONSOLE_FRAME_NS) << "late " << late;
        EXPECT_LE(took, 600 * CONSOLE_FRAME_NS + late) << "late " << late;
        for (size_t i = 1; i < host.shown.size(); ++i)
            ASSERT_GE(host.shown[i] - host.shown[i - 1], FRAME_FLOOR_NS) << "late " << late << " frame " << i;
    }
}

// A frame that took 0.5 s to emulate: the frames after it come 16 ms apart
// until the schedule has made up one console frame, then at the console's
// pace again; the time lost beyond that one frame is not made up.
TEST(FramePace, AfterAStallCatchesUpOneFrameAtMost) {
    fake_host host;
    for (int i = 0; i < 10; ++i) host.frame(1000000, 0);
    host.frame(500000000, 0);
    uint64_t stalled = host.shown.back();
    for (int i = 0; i < 200; ++i) host.frame(1000000, 0);
    unsigned fast = 0;
    for (size_t i = 11; i < host.shown.size(); ++i) {
        uint64_t gap = host.shown[i] - host.shown[i - 1];
        ASSERT_GE(gap, FRAME_FLOOR_NS) << "frame " << i;
        if (gap < CONSOLE_FRAME_NS) ++fast;
    }
    EXPECT_GT(fast, 0u) << "the frame due at the stall is caught up";
    // 200 frames after the stall take 200 console frames less one at most.
    uint64_t took = host.shown.back() - stalled;
    EXPECT_GE(took, 199 * CONSOLE_FRAME_NS);
    EXPECT_LE(took, 200 * CONSOLE_FRAME_NS);
    EXPECT_EQ(host.shown[host.shown.size() - 1] - host.shown[host.shown.size() - 2], CONSOLE_FRAME_NS)
        << "back at the console's pace";
}

// A host too slow for the console presents each frame as soon as it is
// done: no wait, and no debt that would later rush it.
TEST(FramePace, ASlowHostIsNeverHeldBack) {
    fake_host host;
    for (int i = 0; i < 50; ++i) host.frame(20000000, 0);
    for (size_t i = 1; i < host.shown.size(); ++i) EXPECT_EQ(host.shown[i] - host.shown[i - 1], 20000000u);
    host.frame(1000000, 0);
    EXPECT_EQ(host.shown.back() - host.shown[host.shown.size() - 2], FRAME_FLOOR_NS)
        << "a fast frame after slow ones waits its 16 ms";
}

}  // namespace
