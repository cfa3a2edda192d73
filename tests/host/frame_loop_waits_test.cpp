// The frame loop with a poll that sees only the machine runs the lines the
// CPU waits through after a line without a poll between them
// (poll_sees_machine_only, scanline_run_waited).  On the demo with buttons
// pressed, on the test-pattern bench (whose LY=LYC lines end each run of
// lines waited through), on the colour map bench, on a CPU in a JR to
// itself and on a halted one with the timer counting, every frame presented, the machine at each presentation and the
// lines counted are those of the same frames with a poll after every line;
// and polls were left out, so the lines were run so.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/crc32.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "input/joypad.h"
#include "support/machine_fixture.h"
#include "video/render.h"

namespace {

constexpr unsigned FRAMES = 150;

struct presented {
    uint32_t picture, machine;
    uint64_t lines;
    bool operator==(const presented&) const = default;
};

std::vector<presented> seen;
unsigned polls;

// Right, A, then nothing, ten frames each.
uint8_t buttons_of(size_t frame) {
    static const uint8_t held[] = {JOY_RIGHT, JOY_A, 0};
    return static_cast<uint8_t>(~held[frame / 10 % 3]);
}

void present() {

    // The CRC of the state's pieces (one over the whole state, its
    // checksum included, would be the same for every state).
    seen.push_back({crc32_of(frame_buffer, sizeof frame_buffer), state_pieces_crc(machine_state().data()),
                    frame_loop_lines});
    joypad_set_state(buttons_of(seen.size()));
    if (seen.size() == FRAMES) host_request_quit();
}
void poll() { ++polls; }
void idle() {}

// FRAMES frames of the cartridge (or of the booted image when path is
// empty) through the frame loop.
std::vector<presented> play(const std::string& path, bool machine_only) {
    if (!path.empty()) {
        EXPECT_TRUE(boot_state_cartridge(path));
    }
    seen.clear();
    polls = 0;
    joypad_set_state(buttons_of(0));
    host_hooks before = frame_hooks;
    frame_hooks = {present, poll, idle, host_ignore_requests, machine_only};
    uint64_t lines_before = frame_loop_lines;
    running = 1;
    quit = 0;
    frame_loop();
    frame_hooks = before;
    host_quit_requested = 0;
    running = quit = 0;
    for (presented& p : seen) p.lines -= lines_before;
    return seen;
}

// waited: whether the CPU waits through lines whole there, so that polls
// are left out.
void expect_alike(const std::string& path, bool waited = true, const std::vector<uint8_t>& image = {}) {
    if (path.empty()) boot_image(image);
    std::vector<presented> each_line = play(path, false);
    unsigned polled_each_line = polls;
    if (path.empty()) boot_image(image);
    std::vector<presented> waits = play(path, true);
    ASSERT_EQ(waits.size(), FRAMES);
    ASSERT_EQ(each_line.size(), FRAMES);
    for (unsigned frame = 0; frame < FRAMES; ++frame)
        ASSERT_EQ(waits[frame], each_line[frame]) << "frame " << frame + 1;
    EXPECT_EQ(polled_each_line, each_line.back().lines) << "a poll after every line";
    if (waited) {
        EXPECT_LT(polls, polled_each_line / 2) << "the lines waited through were polled after";
    } else {
        EXPECT_EQ(polls, polled_each_line) << "no line was waited through";
    }
    machine_power_off();
}

TEST(FrameLoopWaits, LeaveTheFramesAsAPollAfterEveryLine) {
    expect_alike(build_path("cartridges/demo/demo.gbc"));
    expect_alike(build_path("cartridges/bench_pattern/bench_pattern.gb"));
    expect_alike(build_path("cartridges/bench_colour_map/bench_colour_map.gbc"));
}

// Programs at 0x0100 that wait: in a JR to itself, with the window from
// line 100 on and without; halted with the timer
// counting and no interrupt enabled, where the counting timer keeps the
// lines planned ahead from being run so.
TEST(FrameLoopWaits, LeaveTheFramesAsAPollAfterEveryLineForProgramsThatWait) {
    struct program {
        std::vector<uint8_t> code;
        bool waited;
    };
    const program programs[] = {
        {{0x00, 0x18, 0xFE}, true},                                            // nop; jr self
        // WY 100, WX 7, the window on; jr self: the lines from 100 on take
        // longer to draw than the line that plans the lines ahead
        {{0x3E, 0x64, 0xE0, 0x4A, 0x3E, 0x07, 0xE0, 0x4B, 0x3E, 0xB1, 0xE0, 0x40, 0x18, 0xFE}, true},
        {{0x3E, 0x04, 0xE0, 0x07, 0xAF, 0xE0, 0xFF, 0x76, 0x18, 0xFD}, false},  // TAC 4, IE 0; halt; jr halt
    };
    for (const program& p : programs) {
        std::vector<uint8_t> image = make_image();
        std::copy(p.code.begin(), p.code.end(), image.begin() + 0x100);
        expect_alike("", p.waited, image);
    }
}

}  // namespace
