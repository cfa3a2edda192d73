// velkarn --record and --replay as the SDL program sets them up, in this
// process on SDL's dummy driver: the command line, "REC" on the status line
// while recording, a state loaded with F4 that starts the recording over
// from it (the replay then needs no state file and matches), and "REPLAY"
// with the buttons locked while a recording is shown.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/player/player_sdl.h"
#include "host/player/session.h"
#include "host/player/state_keys.h"
#include "host/state/recording_replay.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"
#include "video/display.h"

namespace {

// LD HL,0xC000 ; loop: LD A,0x10 ; LDH (0x00),A ; LDH A,(0x00) ; ADD A,(HL) ;
// LD (HL),A ; JR loop: the button row's readings summed at 0xC000.
const std::vector<uint8_t> summing = {0x21, 0x00, 0xC0, 0x3E, 0x10, 0xE0, 0x00,
                                      0xF0, 0x00, 0x86, 0x77, 0x18, 0xF6};

class Session : public ::testing::Test {
protected:
    scratch_folder scratch;
    std::string rom;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<uint8_t> image = make_image(0x8000, 0x00);
        std::copy(summing.begin(), summing.end(), image.begin() + 0x100);
        rom = scratch.put("game.gb", image);
    }
    // The program's start-up, as main() does it, for the arguments.
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), "velkarn");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        ASSERT_EQ(session_parse(static_cast<int>(argv.size()), argv.data()), SESSION_ARGS_RUN);
        std::vector<uint8_t> image = scratch.get("game.gb");
        boot_image(image);
        ASSERT_TRUE(session_prepare());
        machine_reset();
        video_open();
        player_install_hooks();
        if (session.kind != SESSION_REPLAY) state_keys_install(rom.c_str());
        running = 1;
        quit = 0;
        ASSERT_TRUE(session_start());
    }
    // A key's request, taken between two lines as the main loop takes it.
    static void ask(uint32_t request) {
        input_request(request);
        frame_hooks.requests(input_take_requests());
    }
    // Frames through the frame loop's hooks.
    static void run_frames(unsigned frames) {
        for (unsigned done = 0; done < frames;) {
            if (frame_loop_line()) {
                frame_hooks.present();
                ++done;
            }
            frame_hooks.poll();
        }
    }
};

TEST_F(Session, TheCommandLineNamesTheRecordingAndTheImage) {
    std::vector<std::string> bad = {"velkarn", "--record", "only.vkr"};
    std::vector<char*> argv;
    for (std::string& arg : bad) argv.push_back(arg.data());
    EXPECT_EQ(session_parse(3, argv.data()), SESSION_ARGS_BAD);
}

// The program itself: a recording it cannot play is refused with its
// reason before the screen opens, and an option without its file or image
// gives the usage of the three forms.
TEST_F(Session, TheProgramRefusesWhatItCannotPlay) {
    std::string bad = scratch.put("bad.vkr", {'V', 'E', 'L', 'K'});
    process_result refused = run_process({build_path("velkarn"), "--replay", bad, rom}, 60, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "velkarn: cannot replay '" + bad + "': not a velkarn recording\n");
    EXPECT_EQ(refused.out, "") << "no report line: the screen never opened";
    process_result usage = run_process({build_path("velkarn"), "--record", "only.vkr"}, 60, {"SDL_VIDEODRIVER=dummy"});
    EXPECT_EQ(usage.status, 2);
    EXPECT_NE(usage.err.find("velkarn --record <recording.vkr> <filename.gb>"), std::string::npos) << usage.err;
}

// A replay quit before its end (here by SIGTERM, as by Escape or the
// window closed) proves nothing of the rest: it says how far it was
// compared and ends with status 1.
TEST_F(Session, AReplayQuitBeforeItsEndFails) {
    std::string recording = scratch.path("run.vkr");
    ASSERT_EQ(run_process({build_path("velkarn-headless"), "--frames", "600", "--record", recording, rom}).status, 0);
    running_process child = start_process({build_path("velkarn"), "--replay", recording, rom}, {"SDL_VIDEODRIVER=dummy"});
    std::string out = read_until(child, "\n", 30);
    ASSERT_EQ(out, "ROM type: 0, ROM size: 32768 bytes\n") << child.err_seen;
    usleep(300 * 1000);  // some frames of the 600, about ten seconds' worth
    kill(child.pid, SIGTERM);
    process_result result = finish_process(child, 30, out);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(result.err.rfind("velkarn: replay ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("; stopped at frame "), std::string::npos) << result.err;
    EXPECT_TRUE(result.err.ends_with(", before its end\n")) << result.err;
}

TEST_F(Session, AStateLoadedWithF4StartsTheRecordingOverFromIt) {
    start({"--record", scratch.path("run.vkr"), rom});
    EXPECT_EQ(std::string(player_status_shown()), "REC");
    run_frames(5);
    ask(REQUEST_SAVE_STATE);
    joypad_apply_key(KEYCODE_X, 1);
    run_frames(5);
    ask(REQUEST_LOAD_STATE);
    EXPECT_EQ(std::string(player_status_shown()), "STATE LOADED");
    joypad_apply_key(KEYCODE_X, 0);
    joypad_apply_key(KEYCODE_RIGHT, 1);
    run_frames(8);
    joypad_apply_key(KEYCODE_RIGHT, 0);
    run_frames(4);
    ASSERT_EQ(session_finish(), 0);
    std::vector<uint8_t> file = scratch.get("run.vkr");
    ASSERT_GT(file.size(), 52u);
    EXPECT_EQ(file[40] | file[41] << 8 | file[42] << 16, static_cast<int>(state_size())) << "the state is the start";
    EXPECT_EQ(file[48], 12) << "the frames since the state was loaded";
    std::remove(scratch.path("game.state").c_str());
    process_result replayed = run_process({build_path("velkarn-headless"), "--replay", scratch.path("run.vkr"), rom});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.err.find("velkarn-headless: replay matches\n"), std::string::npos) << replayed.err;
}

TEST_F(Session, AReplayLocksTheButtons) {
    ASSERT_EQ(run_process({build_path("velkarn-headless"), "--frames", "30", "--press", "10:down", "--record",
                           scratch.path("run.vkr"), rom})
                  .status,
              0);
    start({"--replay", scratch.path("run.vkr"), rom});
    EXPECT_EQ(std::string(player_status_shown()), "REPLAY");
    joypad_apply_key(KEYCODE_X, 1);
    run_frames(30);
    EXPECT_TRUE(replay_ended());
    EXPECT_EQ(replay_diverged_at(), 0u);
    EXPECT_EQ(session_finish(), 0);
}

}  // namespace
