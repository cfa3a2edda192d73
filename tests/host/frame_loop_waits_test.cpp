// The frame loop runs the lines the CPU waits through after a line's poll
// one after another, with one poll after them all (scanline_run_waited),
// stopping at the line a replay's next button change is due after
// (frame_loop_input_due).  For a table of cartridges and programs that
// wait (the demo with buttons pressed, the test-pattern bench whose LY=LYC
// lines end each run of lines waited through, the colour map bench, a CPU
// in a JR to itself, a halted one with the timer counting, a halted one
// that the joypad interrupt wakes) and of runs (plain, with the rewind
// ring, recording, replaying a recording whose changes fall inside the
// lines waited through, and one made through the frame loop, whose changes
// reached the game at the ends of the lines waited through), every frame presented, the machine at each
// presentation, the lines counted and what the run leaves (the ring's
// snapshots and the machine at each step back, the recording's file, the
// replay's verdict) are those of the same run with a poll after every line;
// and polls were left out, so the lines were run so.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/state/crc32.h"
#include "host/state/recording_capture.h"
#include "host/state/recording_replay.h"
#include "host/state/rewind_ring.h"
#include "host/state/save_state.h"
#include "host/state/state_fixture.h"
#include "input/joypad.h"
#include "memory/rtc.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"
#include "video/render.h"

namespace {

constexpr unsigned FRAMES = 150;

enum run_kind { PLAIN, REWIND, RECORD, REPLAY };
const char* const kind_names[] = {"plain", "rewind", "record", "replay"};

struct presented {
    uint32_t picture, machine;
    uint64_t lines;
    bool operator==(const presented&) const = default;
};

struct outcome {
    std::vector<presented> frames;
    // What the run leaves besides: the ring's snapshots, bytes and the
    // machine and picture at each step back; the recording's file; the
    // replay's verdict.
    std::vector<uint32_t> left;
    std::string verdict;
};

run_kind kind;
std::vector<presented> seen;
unsigned polls;
uint64_t lines_at_present;

// Right, A, then nothing, ten frames each.
uint8_t buttons_of(size_t frame) {
    static const uint8_t held[] = {JOY_RIGHT, JOY_A, 0};
    return static_cast<uint8_t>(~held[frame / 10 % 3]);
}

uint32_t machine_crc() { return state_pieces_crc(machine_state().data()); }

void present() {
    if (kind == RECORD) recorder_frame_presented();
    if (kind == REPLAY) replay_frame_presented();
    if (kind == REWIND) rewind_frame_presented();
    lines_at_present = frame_loop_lines;
    // The CRC of the state's pieces (one over the whole state, its
    // checksum included, would be the same for every state).
    seen.push_back({crc32_of(frame_buffer, sizeof frame_buffer), machine_crc(), frame_loop_lines});
    if (kind != REPLAY) joypad_set_state(buttons_of(seen.size()));
    if (seen.size() == FRAMES) host_request_quit();
}
void poll() {
    ++polls;
    if (kind == REPLAY) replay_between_lines();
    if (kind == REWIND) rewind_between_lines();
    if (kind == RECORD) recorder_between_lines();
}
void idle() {}

// The recordings the replays play: A pressed inside every even frame and
// let go inside every odd one, at lines that move through the frame, or
// (made through the frame loop, as a key pressed in the player comes) at
// the first poll after them, the end of the lines waited through there.
size_t frame_pressed;
void poll_pressing_inside_frames() {
    uint64_t line = frame_loop_lines - lines_at_present;
    if (frame_pressed != seen.size() && line >= 20 + seen.size() * 7 % 120) {
        frame_pressed = seen.size();
        joypad_set_state(seen.size() % 2 ? 0xFF : static_cast<uint8_t>(~JOY_A));
    }
    recorder_between_lines();
}

// The frame loop as it was with a poll after every line.
void loop_polling_every_line() {
    while (running) {
        if (frame_loop_line()) {
            frame_hooks.present();
            joypad_frame_end();
        }
        frame_hooks.poll();
        if (host_quit_requested) running = 0;
    }
}

void boot(const std::string& path, const std::vector<uint8_t>& image) {
    if (path.empty()) {
        boot_image(image);
    } else {
        EXPECT_TRUE(boot_state_cartridge(path));
    }
    rtc_time_source = rtc_emulated_time;
}

// FRAMES frames through the frame loop, or through one polling every line.
std::vector<presented> play(void (*poll_hook)(), bool each_line) {
    seen.clear();
    polls = 0;
    host_hooks before = frame_hooks;
    frame_hooks = {present, poll_hook, idle};
    uint64_t lines_before = frame_loop_lines;
    lines_at_present = frame_loop_lines;
    running = 1;
    quit = 0;
    if (each_line) loop_polling_every_line();
    else frame_loop();
    frame_hooks = before;
    host_quit_requested = 0;
    running = quit = 0;
    for (presented& p : seen) p.lines -= lines_before;
    return seen;
}

std::vector<uint8_t> recording_pressing_inside_frames(const scratch_folder& scratch, const std::string& path,
                                                      const std::vector<uint8_t>& image, bool each_line) {
    boot(path, image);
    kind = RECORD;
    frame_pressed = SIZE_MAX;
    EXPECT_TRUE(recorder_start(scratch.path("source.vkr").c_str(), false));
    play(poll_pressing_inside_frames, each_line);
    EXPECT_TRUE(recorder_finish());
    machine_power_off();
    return scratch.get("source.vkr");
}

outcome run(const scratch_folder& scratch, const std::string& path, const std::vector<uint8_t>& image,
            const std::vector<uint8_t>& recording, bool each_line) {
    boot(path, image);
    outcome out;
    if (kind == REWIND) rewind_open(size_t{1} << 20);
    if (kind == RECORD) {
        EXPECT_TRUE(recorder_start(scratch.path("run.vkr").c_str(), false));
    }
    if (kind == REPLAY) {
        EXPECT_EQ(replay_open_bytes(recording.data(), recording.size()), nullptr);
        replay_begin();
    } else {
        joypad_set_state(buttons_of(0));
    }
    if (kind == RECORD) recorder_between_lines();
    out.frames = play(poll, each_line);
    if (kind == REWIND) {
        out.left = {static_cast<uint32_t>(rewind_snapshots()), static_cast<uint32_t>(rewind_bytes_used())};
        for (unsigned step = 0; step < 8 && rewind_step_back(); ++step) {
            out.left.push_back(machine_crc());
            out.left.push_back(crc32_of(frame_buffer, sizeof frame_buffer));
        }
        rewind_close();
    }
    if (kind == RECORD) {
        EXPECT_TRUE(recorder_finish());
        std::vector<uint8_t> file = scratch.get("run.vkr");
        out.left = {crc32_of(file.data(), file.size()), static_cast<uint32_t>(file.size())};
    }
    if (kind == REPLAY) {
        replay_verdict verdict = replay_verdict_now(true);
        EXPECT_TRUE(verdict.passed) << verdict.text;
        out.verdict = verdict.text;
    }
    machine_power_off();
    return out;
}

// waited: whether the CPU waits through lines whole there, so that polls
// are left out.
void expect_alike(const std::string& path, bool waited = true, const std::vector<uint8_t>& image = {}) {
    scratch_folder scratch;
    const std::vector<uint8_t> recordings[] = {recording_pressing_inside_frames(scratch, path, image, true),
                                               recording_pressing_inside_frames(scratch, path, image, false)};
    for (unsigned r = 0; r < 5; ++r) {
        run_kind k = r < 3 ? static_cast<run_kind>(r) : REPLAY;
        const std::vector<uint8_t>& recording = recordings[r == 4];
        SCOPED_TRACE(kind_names[k] + std::string(r == 4 ? " of a recording made through the frame loop" : ""));
        kind = k;
        outcome each_line = run(scratch, path, image, recording, true);
        unsigned polled_each_line = polls;
        outcome waits = run(scratch, path, image, recording, false);
        ASSERT_EQ(waits.frames.size(), FRAMES);
        ASSERT_EQ(each_line.frames.size(), FRAMES);
        for (unsigned frame = 0; frame < FRAMES; ++frame)
            ASSERT_EQ(waits.frames[frame], each_line.frames[frame]) << "frame " << frame + 1;
        EXPECT_EQ(waits.left, each_line.left);
        EXPECT_EQ(waits.verdict, each_line.verdict);
        EXPECT_EQ(polled_each_line, each_line.frames.back().lines) << "a poll after every line";
        if (waited) {
            EXPECT_LT(polls, polled_each_line / 2) << "the lines waited through were polled after";
        } else {
            EXPECT_EQ(polls, polled_each_line) << "no line was waited through";
        }
    }
}

TEST(FrameLoopWaits, LeaveTheFramesAsAPollAfterEveryLine) {
    expect_alike(build_path("cartridges/demo/demo.gbc"));
    expect_alike(build_path("cartridges/bench_pattern/bench_pattern.gb"));
    expect_alike(build_path("cartridges/bench_colour_map/bench_colour_map.gbc"));
}

// Programs at 0x0100 that wait: in a JR to itself, with the window from
// line 100 on and without; halted with the timer counting and no interrupt
// enabled, where the counting timer keeps the lines planned ahead from
// being run so; halted with the joypad interrupt enabled (IME off), each
// press waking it to store DIV, so that a press handed over at another line
// than the one it is due at leaves another machine.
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
        // xor a; ldh (P1),a; ld a,0x10; ldh (IE),a; ld hl,0xC000;
        // loop: xor a; ldh (IF),a; halt; ldh a,(DIV); ld (hl+),a; jr loop
        {{0xAF, 0xE0, 0x00, 0x3E, 0x10, 0xE0, 0xFF, 0x21, 0x00, 0xC0, 0xAF, 0xE0, 0x0F, 0x76, 0xF0, 0x04, 0x22,
          0x18, 0xF7},
         true},
    };
    for (const program& p : programs) {
        std::vector<uint8_t> image = make_image();
        std::copy(p.code.begin(), p.code.end(), image.begin() + 0x100);
        expect_alike("", p.waited, image);
    }
}

}  // namespace
