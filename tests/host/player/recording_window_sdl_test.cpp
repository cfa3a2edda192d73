// Recording and replaying in the real program, in an X window under Xvfb,
// with keys sent as the keyboard would send them: a session of the clock
// and battery cartridge played with velkarn --record replays headless with
// "replay matches", ending on the very cartridge RAM that the program's own
// battery save kept at its exit; velkarn --replay shows the same recording
// at the console's pace, and keys pressed meanwhile change nothing of it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/state/recording_fixture.h"
#include "host/state/recording_format.h"
#include "support/machine_fixture.h"
#include "video/x_server_sdl_fixture.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class RecordingWindow : public ::testing::Test {
protected:
    x_server server;
    scratch_folder scratch;
    sdl_probe probe;
    std::string rom;

    void SetUp() override {
        server.start(16);
        if (IsSkipped() || HasFatalFailure()) return;
        rom = scratch.put("game.gb", clock_cartridge());
    }
    // velkarn with the arguments, the keys sent while it runs, then Escape.
    process_result play(const std::vector<std::string>& args, const std::vector<std::vector<std::string>>& keys) {
        std::string out;
        running_process velkarn = start_velkarn_with(server, args, out, probe);
        EXPECT_EQ(out, "ROM type: 16, ROM size: 32768 bytes\n") << velkarn.err_seen;
        for (const auto& words : keys) {
            if (words[0] == "wait") {
                std::this_thread::sleep_for(milliseconds(std::stoi(words[1])));
                continue;
            }
            int sent = send_window_event(server, words);
            if (sent < 0) {
                stop_process(velkarn);
                return {};
            }
            EXPECT_EQ(sent, 0) << words[0];
        }
        return finish_process(velkarn, 60, out);
    }
};

TEST_F(RecordingWindow, APlayedSessionReplaysHeadlessAndInTheWindow) {
    // A held, Start tapped (pressed and released within one frame),
    // Select held: each reaches the game between two lines.
    process_result recorded = play({"--record", scratch.path("run.vkr"), rom},
                                   {{"wait", "400"}, {"press", "x"}, {"wait", "300"}, {"release", "x"},
                                    {"key", "Return"}, {"wait", "200"}, {"press", "BackSpace"}, {"wait", "300"},
                                    {"release", "BackSpace"}, {"wait", "300"}, {"key", "Escape"}});
    if (recorded.status == -1) GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_TRUE(scratch.has("run.vkr"));
    std::vector<uint8_t> recording = scratch.get("run.vkr");
    uint32_t changes = recording[44] | recording[45] << 8;
    uint32_t frames = recording[48] | recording[49] << 8;
    EXPECT_EQ(changes, 6u) << "A, Start and Select, each pressed and released";
    EXPECT_GT(frames, 60u);

    // The cartridge RAM at the replay's end is what the program saved.
    process_result replayed = run_process({build_path("velkarn-headless"), "--replay", scratch.path("run.vkr"),
                                           "--memory", scratch.path("memory.bin"), rom});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find("velkarn-headless: replay matches\n"), std::string::npos) << replayed.err;
    std::vector<uint8_t> memory = scratch.get("memory.bin");
    std::vector<uint8_t> save = scratch.get("game.sav");
    ASSERT_EQ(memory.size(), 0x10000u + 8192u);
    ASSERT_EQ(save.size(), 8192u + 48u);
    EXPECT_TRUE(std::equal(save.begin(), save.begin() + 8192, memory.begin() + 0x10000));

    // In the window, at the console's pace: the buttons pressed meanwhile
    // do not reach the game, and the program ends with the recording.
    auto started = steady_clock::now();
    process_result shown = play({"--replay", scratch.path("run.vkr"), rom},
                                {{"wait", "200"}, {"press", "x"}, {"press", "Down"}, {"key", "c"}});
    double seconds = std::chrono::duration<double>(steady_clock::now() - started).count();
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.err.find("velkarn: replay matches\n"), std::string::npos) << shown.err;
    EXPECT_GE(seconds, frames * 0.016) << "faster than one frame per 16 ms";
    EXPECT_TRUE(scratch.get("game.sav") == save) << "a replay writes no battery save";
}

}  // namespace
