// Making a recording in this process, with the frame hooks called as the
// programs call them: the file on disk is a whole recording of the frames
// so far every few seconds, so a crash keeps all but the last seconds; a
// button pressed and released between the same two lines is kept (the game
// sees the press through the joypad interrupt), and replays so; and a
// recording cannot be made where its file cannot be written.
#include <gtest/gtest.h>

#include "host/frame_loop.h"
#include "host/state/recording_capture.h"
#include "host/state/recording_format.h"
#include "host/state/recording_replay.h"
#include "host/state/state_fixture.h"
#include "input/joypad.h"
#include "memory/rtc.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"

namespace {

std::string demo() { return build_path("cartridges/demo/demo.gbc"); }

// The frame loop's work around the recording and the replay, for whole
// frames; between_lines runs after each line, as the program's keys would.
template <typename Between>
void run_frames(unsigned frames, Between between_lines) {
    for (unsigned done = 0; done < frames;) {
        if (frame_loop_line()) {
            recorder_frame_presented();
            replay_frame_presented();
            ++done;
        }
        between_lines();
        recorder_between_lines();
        replay_between_lines();
    }
}
void run_frames(unsigned frames) {
    run_frames(frames, [] {});
}

bool boot_on_emulated_time() {
    if (!boot_state_cartridge(demo())) return false;
    rtc_time_source = rtc_emulated_time;
    return true;
}

TEST(Recorder, WritesAWholeRecordingEveryFewSeconds) {
    scratch_folder scratch;
    ASSERT_TRUE(boot_on_emulated_time());
    ASSERT_TRUE(recorder_start(scratch.path("run.vkr").c_str(), false));
    run_frames(RECORDING_WRITE_FRAMES + 40);
    // The program ended here without finishing: the file holds the first
    // RECORDING_WRITE_FRAMES frames, whole.
    std::vector<uint8_t> file = scratch.get("run.vkr");
    ASSERT_TRUE(boot_on_emulated_time());
    EXPECT_EQ(replay_open_bytes(file.data(), file.size()), nullptr);
    EXPECT_EQ(replay_frames(), RECORDING_WRITE_FRAMES);
}

TEST(Recorder, KeepsAPressAndReleaseBetweenTheSameTwoLines) {
    scratch_folder scratch;
    ASSERT_TRUE(boot_on_emulated_time());
    ASSERT_TRUE(recorder_start(scratch.path("run.vkr").c_str(), false));
    run_frames(10);
    unsigned line = 0;
    run_frames(10, [&line] {
        if (++line != 500) return;
        joypad_set_state(static_cast<uint8_t>(~JOY_START));
        joypad_set_state(0xFF);
    });
    uint8_t presses = joypad_new_presses;
    ASSERT_TRUE(recorder_finish());
    std::vector<uint8_t> file = scratch.get("run.vkr");
    recording_view view{};
    ASSERT_EQ(recording_check(file.data(), file.size(), view), nullptr);
    ASSERT_EQ(view.change_count, 2u);
    recording_change press = recording_change_at(view, 0), release = recording_change_at(view, 1);
    EXPECT_EQ(press.change, RECORDING_PRESS | 7);
    EXPECT_EQ(release.change, 7);
    EXPECT_EQ(press.frame, release.frame);
    EXPECT_EQ(press.line, release.line);
    std::vector<uint8_t> end = machine_state();

    ASSERT_TRUE(boot_on_emulated_time());
    ASSERT_EQ(replay_open_bytes(file.data(), file.size()), nullptr);
    replay_begin();
    run_frames(20);
    EXPECT_EQ(replay_diverged_at(), 0u);
    EXPECT_TRUE(replay_ended());
    EXPECT_EQ(joypad_new_presses, presses);
    EXPECT_TRUE(machine_state() == end);
}

TEST(Recorder, CannotStartWhereItsFileCannotBeWritten) {
    scratch_folder scratch;
    ASSERT_TRUE(boot_on_emulated_time());
    std::string path = scratch.path("missing/run.vkr");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(recorder_start(path.c_str(), false));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "velkarn: cannot write recording '" + path + "': No such file or directory\n");
}

}  // namespace
