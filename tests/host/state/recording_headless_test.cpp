// Recordings through velkarn-headless: a run recorded from a press script
// replays to the same pictures, serial output and memory, as long as the
// recording lasts, and every check combines with the replay; a recording
// started from a loaded state, and one of a cartridge with a clock and a
// battery save, replay exactly without the state or the save; a recording
// whose buttons came to the game at other frames is named diverged at the
// first checkpoint that differs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

#include "host/state/recording_fixture.h"
#include "host/state/recording_format.h"
#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::run;

constexpr char MATCHES[] = "velkarn-headless: replay matches\n";

struct recorded_case {
    const char* name;
    std::string rom;
    std::vector<std::string> script;  // the recorded run's own options
};

class RecordedRun : public ::testing::TestWithParam<recorded_case> {};

// The same outputs from the run that recorded and from the replay, which
// is given no --frames and no presses: it runs as long as the recording.
TEST_P(RecordedRun, ReplaysToTheSameFramesAndState) {
    const recorded_case& c = GetParam();
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::vector<std::string> outputs = {"--serial", "--junit", "run.xml", "--memory", "memory.bin",
                                        "--screenshot", "last.png"};
    std::vector<std::string> recording = c.script;
    recording.insert(recording.end(), {"--record", "run.vkr"});
    recording.insert(recording.end(), outputs.begin(), outputs.end());
    recording.push_back(c.rom);
    process_result recorded = run(recording);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    std::vector<uint8_t> memory = scratch.get("memory.bin");
    std::vector<uint8_t> picture = scratch.get("last.png");
    std::string junit = scratch.has("run.xml") ? headless_test::read_text(scratch.path("run.xml")) : "";
    std::string frames = junit.substr(junit.find("name=\"frames\""), 40);

    std::vector<std::string> replay = {"--replay", "run.vkr"};
    replay.insert(replay.end(), outputs.begin(), outputs.end());
    replay.push_back(c.rom);
    process_result replayed = run(replay);
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find(MATCHES), std::string::npos) << replayed.err;
    EXPECT_EQ(replayed.out, recorded.out) << "serial output";
    EXPECT_TRUE(scratch.get("memory.bin") == memory);
    EXPECT_TRUE(scratch.get("last.png") == picture);
    EXPECT_NE(headless_test::read_text(scratch.path("run.xml")).find(frames), std::string::npos) << frames;
}

INSTANTIATE_TEST_SUITE_P(
    PressScripts, RecordedRun,
    ::testing::Values(
        recorded_case{"demo", cartridge("demo", "gbc"), {"--frames", "240", "--press", "20:start+right", "--press", "100:a"}},
        // The joypad cartridge checks every button it is shown and reports
        // over the serial port.
        recorded_case{"joypad", cartridge("joypad"),
                      {"--frames", "120", "--press", "30:right+a", "--press", "60:up+down+left+start+select+b"}},
        // A key press wakes the CPU from STOP through the joypad interrupt.
        recorded_case{"joypad_wake", cartridge("joypad_wake"), {"--frames", "90", "--press", "40:a"}},
        // No line 143 ever ends (the LCD restarted at LY 100): the frames,
        // and the lines of the presses within them, are a console frame's.
        recorded_case{"lcd_restarted", cartridge("lcd_restart"),
                      {"--frames", "120", "--press", "10:a", "--press", "40:right+b", "--press", "70:start"}},
        // Stopped by its serial text between two frames: the recording runs
        // on to the end of that frame.
        recorded_case{"stopped_between_frames", cartridge("joypad"),
                      {"--frames", "600", "--until", "Passed", "--press", "30:right+a", "--press",
                       "60:up+down+left+start+select+b"}}),
    [](const ::testing::TestParamInfo<recorded_case>& info) { return std::string(info.param.name); });

// Every check of a run combines with a replay.
TEST(Replay, CombinesWithTheChecksOfARun) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = cartridge("joypad");
    process_result recorded = run({"--frames", "150", "--press", "30:right+a", "--press",
                                   "60:up+down+left+start+select+b", "--record", "run.vkr", "--screenshot",
                                   "bug.png", rom});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    process_result checked = run({"--replay", "run.vkr", "--expect", "bug.png", "--until", "Passed",
                                  "--save-state", "40:then.state", rom});
    EXPECT_EQ(checked.status, 0) << checked.err;
    EXPECT_NE(checked.err.find("velkarn-headless: 0 pixels differ"), std::string::npos) << checked.err;
    EXPECT_TRUE(scratch.has("then.state"));
    // Longer than the recording: the buttons stay as they were at its end.
    process_result longer = run({"--replay", "run.vkr", "--frames", "200", "--junit", "long.xml", rom});
    EXPECT_EQ(longer.status, 0) << longer.err;
    EXPECT_NE(longer.err.find(MATCHES), std::string::npos) << longer.err;
    EXPECT_NE(headless_test::read_text(scratch.path("long.xml")).find("value=\"200\""), std::string::npos);
    // Breakpoint and registers: a cartridge that stops at LD B,B.
    std::string breakpoint = cartridge("breakpoint_pass");
    ASSERT_EQ(run({"--frames", "300", "--record", "break.vkr", breakpoint}).status, 0);
    process_result registers = run({"--replay", "break.vkr", "--expect-registers", breakpoint});
    EXPECT_EQ(registers.status, 0) << registers.err;
}

TEST(Replay, RefusesOptionsThatWouldChangeIt) {
    for (std::vector<std::string> args : {std::vector<std::string>{"--press", "3:a"}, {"--load-state", "x.state"},
                                          {"--save"}, {"--save-file", "x.sav"}, {"--record", "y.vkr"}}) {
        args.insert(args.begin(), {"--replay", "x.vkr"});
        args.push_back(cartridge("joypad"));
        process_result result = run(args);
        EXPECT_EQ(result.status, 2) << args[2];
        EXPECT_NE(result.err.find("--replay"), std::string::npos) << result.err;
    }
}

// Changes moved three frames later, sealed again: the press at 118 is held
// at the checkpoint of frame 120 in the recording but not yet in the replay.
TEST(Replay, OfButtonsAtOtherFramesNamesTheFirstDivergingCheckpoint) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = cartridge("demo", "gbc");
    ASSERT_EQ(run({"--frames", "240", "--press", "118:a", "--record", "run.vkr", rom}).status, 0);
    std::vector<uint8_t> file = scratch.get("run.vkr");
    uint32_t changes = file[44] | file[45] << 8;
    ASSERT_EQ(changes, 2u) << "a press and its release";
    for (uint32_t i = 0; i < changes; ++i) file[RECORDING_HEADER_SIZE + RECORDING_CHANGE_SIZE * i] += 3;
    recording_seal(file.data(), file.size());
    scratch.put("late.vkr", file);
    process_result result = run({"--replay", "late.vkr", "--bench", rom});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("velkarn-headless: replay diverged at frame 120\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("replay matches"), std::string::npos) << result.err;
    EXPECT_EQ(result.out.rfind("frames 120,", 0), 0u) << "the replay stops where it diverged: " << result.out;
    // Stopped before the divergence, as asked: what was compared matched.
    process_result shorter = run({"--replay", "late.vkr", "--frames", "100", rom});
    EXPECT_EQ(shorter.status, 0) << shorter.err;
    EXPECT_NE(shorter.err.find("velkarn-headless: replay matches up to frame 60 of 240; stopped at frame 100 as asked\n"),
              std::string::npos)
        << shorter.err;
}

// A run that ends before its recording says how far the replay was
// compared: the checkpoints up to there all matched, and it stopped where
// it was asked to (a shorter --frames, the text it waited for).  Only a
// replay played to its end says "replay matches".
TEST(Replay, StoppedBeforeItsEndSaysHowFarItMatched) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = cartridge("joypad");
    ASSERT_EQ(run({"--frames", "745", "--press", "30:right+a", "--press", "60:up+down+left+start+select+b",
                   "--record", "run.vkr", rom})
                  .status,
              0);
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--frames", "700"}, "replay matches up to frame 660 of 745; stopped at frame 700 as asked"},
        {{"--frames", "120"}, "replay matches up to frame 120 of 745; stopped at frame 120 as asked"},
        {{"--frames", "30"},
         "replay compared nothing of its 745 frames (its first checkpoint is frame 60); stopped at frame 30 as asked"},
        {{"--frames", "745"}, "replay matches"},
    };
    for (const auto& [options, said] : cases) {
        std::vector<std::string> args = {"--replay", "run.vkr"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(rom);
        process_result result = run(args);
        EXPECT_EQ(result.status, 0) << options[1] << ": " << result.err;
        EXPECT_NE(result.err.find("velkarn-headless: " + said + "\n"), std::string::npos) << result.err;
    }
}

// Started from a state: the replay needs no state file.
TEST(Replay, OfARecordingStartedFromALoadedState) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = cartridge("demo", "gbc");
    ASSERT_EQ(run({"--frames", "90", "--press", "10:start", "--save-state", "90:then.state", rom}).status, 0);
    ASSERT_EQ(run({"--frames", "150", "--load-state", "then.state", "--press", "20:right", "--press", "70:a",
                   "--record", "run.vkr", "--memory", "memory.bin", "--screenshot", "last.png", rom})
                  .status,
              0);
    std::vector<uint8_t> memory = scratch.get("memory.bin");
    std::vector<uint8_t> picture = scratch.get("last.png");
    std::remove(scratch.path("then.state").c_str());
    process_result replayed = run({"--replay", "run.vkr", "--memory", "memory.bin", "--screenshot", "last.png", rom});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find(MATCHES), std::string::npos) << replayed.err;
    EXPECT_TRUE(scratch.get("memory.bin") == memory);
    EXPECT_TRUE(scratch.get("last.png") == picture);
    // A replay from power-on instead is another session.
    std::vector<uint8_t> file = scratch.get("run.vkr");
    EXPECT_GT(file.size(), 200000u) << "the state is in the recording";
}

TEST(Replay, OfACartridgeWithClockAndBatteryNeedsNeitherTheSaveNorTheHostClock) {
    scratch_folder scratch;
    working_directory here(scratch.dir);
    std::string rom = scratch.put("clock.gb", clock_cartridge());
    std::vector<uint8_t> save = clock_save();
    scratch.put("clock.sav", save);
    ASSERT_EQ(run({"--frames", "200", "--save-file", scratch.path("clock.sav"), "--press", "50:a+start", "--press",
                   "120:b", "--record", "run.vkr", "--memory", "memory.bin", rom})
                  .status,
              0);
    std::vector<uint8_t> memory = scratch.get("memory.bin");
    std::vector<uint8_t> ram(memory.begin() + 0x10000, memory.end());
    ASSERT_EQ(ram.size(), 8192u);
    EXPECT_GE(ram[1], 30u) << "the clock's seconds count on from the saved ones";
    // Another save now lies beside the image; the replay reads and writes none.
    std::vector<uint8_t> other(save.size(), 0x77);
    scratch.put("clock.sav", other);
    sleep(1);  // the host's clock moves on; the replay's does not
    process_result replayed = run({"--replay", "run.vkr", "--memory", "memory.bin", rom});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find(MATCHES), std::string::npos) << replayed.err;
    EXPECT_TRUE(scratch.get("memory.bin") == memory);
    EXPECT_TRUE(scratch.get("clock.sav") == other);
}

}  // namespace
