// Rewind in the real program, in an X window under Xvfb: the demo plays for
// a few seconds, R is held for two and let go.  Each screenshot's picture
// is told apart by the frame of the demo it shows (the demo with no button
// pressed runs the same frames every time, and this process plays them
// too): while R is held the picture goes back, further the longer it is
// held, "REWIND" stands in the border, and once R is let go the border is
// black again and the demo plays on from there.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/crc32.h"
#include "host/state/state_fixture.h"
#include "input/joypad.h"
#include "support/machine_fixture.h"
#include "video/display.h"
#include "video/render.h"
#include "video/x_server_sdl_fixture.h"

namespace {

using std::chrono::milliseconds;

constexpr unsigned FRAMES_KNOWN = 1500;

// The CRC-32 of each frame the demo presents with no button pressed, and
// the first frame (from 1) that shows it.
std::map<uint32_t, unsigned> demo_frames() {
    std::map<uint32_t, unsigned> frames;
    if (!boot_state_cartridge(build_path("cartridges/demo/demo.gbc"))) return frames;
    joypad_set_state(0xFF);
    for (unsigned frame = 1; frame <= FRAMES_KNOWN;)
        if (frame_loop_line()) frames.emplace(crc32_of(frame_buffer, sizeof frame_buffer), frame++);
    machine_power_off();
    return frames;
}

class RewindWindow : public ::testing::Test {
protected:
    x_server server;
    sdl_probe probe;
    running_process velkarn;
    std::map<uint32_t, unsigned> frames;

    void SetUp() override {
        server.start(16);
        if (IsSkipped() || HasFatalFailure()) return;
        frames = demo_frames();
        ASSERT_GT(frames.size(), 1000u) << "the demo's frames differ from one another";
        std::string out;
        velkarn = start_velkarn_on(server, build_path("cartridges/demo/demo.gbc"), out, probe);
        ASSERT_EQ(out, "ROM type: 1, ROM size: 65536 bytes\n") << velkarn.err_seen;
    }
    void TearDown() override {
        stop_process(velkarn);
    }
    bool send(const std::vector<std::string>& words) {
        int sent = send_window_event(server, words);
        EXPECT_EQ(sent == -1 || sent == 0, true) << words[0];
        return sent == 0;
    }
    // The demo's frame on the screen now and whether the border below the
    // picture is lit; the screen is read again while it shows no frame the
    // demo has (a picture half flipped), for a second at most.
    std::pair<unsigned, bool> shown() const {
        for (int attempt = 0; attempt < 50; ++attempt) {
            xwd_screen screen;
            if (server.screen(screen)) {
                std::vector<uint16_t> picture;
                for (int y = 0; y < SCREEN_HEIGHT; ++y)
                    for (int x = 0; x < SCREEN_WIDTH; ++x) {
                        rgb_colour c = screen.at(DISPLAY_LEFT + x, DISPLAY_TOP + y);
                        picture.push_back(static_cast<uint16_t>((c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3));
                    }
                auto found = frames.find(crc32_of(picture.data(), picture.size() * 2));
                if (found != frames.end()) {
                    bool lit = false;
                    for (uint32_t y = DISPLAY_TOP + SCREEN_HEIGHT; y < SCREEN_MODE_HEIGHT && !lit; ++y)
                        for (uint32_t x = 0; x < SCREEN_MODE_WIDTH && !lit; ++x) {
                            rgb_colour c = screen.at(x, y);
                            lit = c.red + c.green + c.blue > 0;
                        }
                    return {found->second, lit};
                }
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
        return {0, false};
    }
};

TEST_F(RewindWindow, HoldingRGoesBackInTimeAndLettingGoPlaysOn) {
    std::this_thread::sleep_for(milliseconds(5000));
    auto [before, lit_before] = shown();
    ASSERT_GT(before, 120u) << "the demo has played for a few seconds";
    EXPECT_FALSE(lit_before) << "in play the border is black";

    if (!send({"press", "r"})) GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
    std::this_thread::sleep_for(milliseconds(1000));
    auto [during, lit_during] = shown();
    std::this_thread::sleep_for(milliseconds(1000));
    auto [later, lit_later] = shown();
    ASSERT_TRUE(send({"release", "r"}));
    std::this_thread::sleep_for(milliseconds(1000));
    auto [after, lit_after] = shown();
    std::this_thread::sleep_for(milliseconds(1000));
    auto [on, lit_on] = shown();

    ASSERT_NE(during, 0u) << "a frame of the demo is shown while R is held";
    EXPECT_LT(during, before) << "the picture went back";
    EXPECT_LT(later, during) << "and further back the longer R is held";
    // Two seconds held, two moments of four frames back each per 33 ms
    // at most: about 240 frames, and never more than that.
    EXPECT_GE(later + 300, before);
    EXPECT_TRUE(lit_during) << "REWIND is shown";
    EXPECT_TRUE(lit_later);
    EXPECT_FALSE(lit_after) << "let go: the border is black again";
    EXPECT_GT(after, later) << "play goes on from the moment shown";
    EXPECT_GT(on, after) << "and keeps going";
    EXPECT_LT(on, before) << "from the rewound moment, not from where R was pressed";

    kill(velkarn.pid, SIGTERM);
    process_result result = finish_process(velkarn, 30);
    EXPECT_EQ(result.status, 0) << result.err;
}

}  // namespace
