// The SDL program's main loop with its own hooks, in this process, on SDL's
// dummy driver and with the event device fed through a pipe: pause stops
// the frames until resumed and still lets every way out quit, a save that
// falls due while paused is written, fast-forward shows one frame in eight
// at most once per 17 ms and stops at once, and the status line shows its
// texts in the border and leaves it black again.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>

#include "host/frame_loop.h"
#include "host/player/player_sdl.h"
#include "input/event_device.h"
#include "input/program_keys.h"
#include "memory/save_fixture.h"
#include "memory/save_file.h"
#include "support/machine_fixture.h"
#include "video/display.h"
#include "video/status_line.h"

namespace {

using action = std::function<void()>;

// What the hooks saw, and what the test does at a given frame or idle step.
struct observed {
    unsigned frames = 0;               // present hook calls: frames emulated
    unsigned idles = 0;                // pause-wait steps
    std::vector<uint64_t> shown_at;    // display_pace.shown after each frame that was presented
    std::vector<unsigned> unshown_runs;  // frames emulated between two presented ones, per presented one
    unsigned unshown = 0;
    std::map<unsigned, action> at_frame, at_idle;
};
observed seen;
host_hooks player;

void observe_present() {
    uint64_t before = display_pace.shown;
    player.present();
    ++seen.frames;
    if (display_pace.shown != before) {
        seen.shown_at.push_back(display_pace.shown);
        seen.unshown_runs.push_back(seen.unshown);
        seen.unshown = 0;
    } else {
        ++seen.unshown;
    }
    auto step = seen.at_frame.find(seen.frames);
    if (step != seen.at_frame.end()) step->second();
    if (seen.frames > 2000) host_request_quit();  // a test that lost its way ends
}

void observe_idle() {
    player.idle();
    ++seen.idles;
    auto step = seen.at_idle.find(seen.idles);
    if (step != seen.at_idle.end()) step->second();
    if (seen.idles > 1000) host_request_quit();
}

// Lit pixels of the border below the picture.
int border_lit() {
    SDL_Surface* surface = SDL_GetVideoSurface();
    SDL_LockSurface(surface);
    int lit = 0;
    for (int y = STATUS_TOP; y < STATUS_BOTTOM; ++y)
        for (int x = 0; x < SCREEN_MODE_WIDTH; ++x)
            lit += *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                      y * surface->pitch + 2 * x) != 0;
    SDL_UnlockSurface(surface);
    return lit;
}

class Player : public ::testing::Test {
public:
    int pipe_fds[2] = {-1, -1};

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        boot_blank();
        video_open();
        ASSERT_EQ(pipe(pipe_fds), 0);
        fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
        input_use_fd(pipe_fds[0]);
        player_install_hooks();
        player = frame_hooks;
        frame_hooks = {observe_present, player.poll, observe_idle, player.requests};
        seen = observed{};
        frame_pacing = 1;
    }
    void TearDown() override {
        input_use_fd(-1);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
    }
    void send(uint16_t code, int32_t value) const {
        struct input_event record = {};
        record.type = EV_KEY;
        record.code = code;
        record.value = value;
        ASSERT_EQ(write(pipe_fds[1], &record, sizeof record), static_cast<ssize_t>(sizeof record));
    }
    void tap(uint16_t code) const {
        send(code, 1);
        send(code, 0);
    }
    static void run() {
        running = 1;
        quit = 0;
        host_quit_requested = 0;
        main_loop();
    }
};

TEST_F(Player, PauseStopsTheFramesUntilResumed) {
    unsigned frames_at_pause = 0, frames_while_paused = 0;
    std::string status_paused, status_after;
    int lit_paused = 0, lit_after = -1;
    seen.at_frame[3] = [this] { tap(KEY_P); };
    seen.at_idle[2] = [&] { frames_at_pause = seen.frames; };
    seen.at_idle[10] = [&] {
        frames_while_paused = seen.frames - frames_at_pause;
        status_paused = player_status_shown();
        lit_paused = border_lit();
        tap(KEY_P);
    };
    seen.at_frame[20] = [&] {
        status_after = player_status_shown();
        lit_after = border_lit();
        tap(KEY_ESC);
    };
    run();
    EXPECT_EQ(frames_at_pause, 3u) << "the frame in which P was read is not finished";
    EXPECT_EQ(frames_while_paused, 0u);
    EXPECT_GE(seen.idles, 10u);
    EXPECT_EQ(status_paused, "PAUSED");
    EXPECT_GT(lit_paused, 0) << "PAUSED is drawn in the border";
    EXPECT_EQ(status_after, "");
    EXPECT_EQ(lit_after, 0) << "the border is black again once resumed";
    EXPECT_EQ(seen.frames, 20u);
    EXPECT_EQ(quit, 1u);
}

struct way_out {
    const char* name;
    void (*leave)(const Player&);
};

void PrintTo(const way_out& w, std::ostream* os) { *os << w.name; }

class PlayerPausedQuit : public Player, public ::testing::WithParamInterface<way_out> {};

// Escape, closing the window and a signal each end a paused program.
TEST_P(PlayerPausedQuit, LeavesThePauseWait) {
    unsigned frames_at_pause = 0;
    seen.at_frame[2] = [this] { tap(KEY_P); };
    seen.at_idle[3] = [&] {
        frames_at_pause = seen.frames;
        GetParam().leave(*this);
    };
    run();
    EXPECT_EQ(quit, 1u);
    EXPECT_EQ(running, 0u);
    EXPECT_EQ(seen.frames, frames_at_pause) << "no frame after the pause";
    EXPECT_LT(seen.idles, 10u) << "quit within a step or two of the pause wait";
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PlayerPausedQuit,
    ::testing::Values(way_out{"escape_key", [](const Player& p) { p.tap(KEY_ESC); }},
                      way_out{"window_close",
                              [](const Player&) {
                                  SDL_Event event = {};
                                  event.type = SDL_QUIT;
                                  SDL_PushEvent(&event);
                              }},
                      way_out{"signal", [](const Player&) { host_request_quit(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The game writes its battery RAM and is paused at once: the save falls due
// a second later, while paused, and is written then, not only at the exit.
TEST_F(Player, ASaveThatFallsDueWhilePausedIsWritten) {
    scratch_folder scratch;
    // LD A,0x0A ; LD (0x0000),A ; LD A,0x5A ; LD (0xA000),A ; JR -2
    const std::vector<uint8_t> code = {0x3E, 0x0A, 0xEA, 0x00, 0x00, 0x3E, 0x5A, 0xEA, 0x00, 0xA0, 0x18, 0xFE};
    std::string rom = scratch.put("game.gb", battery_image(0x13, 0x02, code));
    boot_image(battery_image(0x13, 0x02, code));
    save_open(rom.c_str());
    ASSERT_TRUE(save_enabled());
    unsigned written_at_idle = 0;
    seen.at_frame[2] = [this] { tap(KEY_P); };
    for (unsigned idle = 1; idle < 400; ++idle)
        seen.at_idle[idle] = [&, this] {
            if (written_at_idle || !scratch.has("game.sav")) return;
            written_at_idle = seen.idles;
            tap(KEY_ESC);
        };
    run();
    ASSERT_GT(written_at_idle, 0u) << "no save while paused";
    EXPECT_EQ(seen.frames, 2u);
    std::vector<uint8_t> save = scratch.get("game.sav");
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_EQ(save[0], 0x5A);
    save_clear_state();
}

// A player on the framebuffer console never sees standard error: a save
// that is refused (a 0-byte file another program left) shows "SAVE OFF"
// for the whole run, and a save that cannot be written (its folder is
// gone) "SAVE ERROR" until a write succeeds.
TEST_F(Player, SaveTroubleShowsOnTheStatusLine) {
    scratch_folder scratch;
    // LD A,0x0A ; LD (0x0000),A ; LD A,0x5A ; LD (0xA000),A ; JR -2
    const std::vector<uint8_t> code = {0x3E, 0x0A, 0xEA, 0x00, 0x00, 0x3E, 0x5A, 0xEA, 0x00, 0xA0, 0x18, 0xFE};
    std::string rom = scratch.put("game.gb", battery_image(0x13, 0x02, code));
    scratch.put("game.sav", {});
    boot_image(battery_image(0x13, 0x02, code));
    save_open(rom.c_str());
    ASSERT_FALSE(save_enabled());
    std::string refused;
    int lit_refused = 0;
    seen.at_frame[3] = [&, this] {
        refused = player_status_shown();
        lit_refused = border_lit();
        tap(KEY_ESC);
    };
    run();
    EXPECT_EQ(refused, "SAVE OFF");
    EXPECT_GT(lit_refused, 0);

    ASSERT_EQ(mkdir(scratch.path("saves").c_str(), 0755), 0);
    boot_image(battery_image(0x13, 0x02, code));
    save_open_at(rom.c_str(), scratch.path("saves/game.sav"));
    ASSERT_TRUE(save_enabled());
    ASSERT_EQ(rmdir(scratch.path("saves").c_str()), 0);
    seen = observed{};
    std::string before_failure, after_success;
    unsigned failed_at = 0;
    for (unsigned frame = 1; frame < 600; ++frame)
        seen.at_frame[frame] = [&, this] {
            std::string shown = player_status_shown();
            if (!failed_at && shown != "SAVE ERROR") {
                before_failure = shown;
                return;
            }
            if (!failed_at) {
                failed_at = seen.frames;
                mkdir(scratch.path("saves").c_str(), 0755);
                save_flush();  // a write that succeeds
                return;
            }
            after_success = shown;
            tap(KEY_ESC);
        };
    ::testing::internal::CaptureStderr();
    run();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(before_failure, "");
    ASSERT_GT(failed_at, 0u) << "SAVE ERROR never showed";
    EXPECT_EQ(after_success, "") << "SAVE ERROR stays after a write succeeded";
    EXPECT_EQ(scratch.get("saves/game.sav").at(0), 0x5A);
    save_clear_state();
}

// While Tab is held, frames are emulated without being shown, at most eight
// per presented frame and presented frames at least 17 ms apart; once it is
// released every frame is presented again, 16 ms apart, from the next one.
TEST_F(Player, FastForwardShowsOneFrameInEightAndStopsAtOnce) {
    size_t shown_before = 0, shown_at_release = 0;
    unsigned frames_at_release = 0;
    std::string status_held, status_released;
    int lit_held = 0, lit_released = -1;
    seen.at_frame[2] = [&, this] {
        send(KEY_TAB, 1);
        shown_before = seen.shown_at.size();
    };
    seen.at_frame[66] = [&, this] {
        status_held = player_status_shown();
        lit_held = border_lit();
        send(KEY_TAB, 0);
        shown_at_release = seen.shown_at.size();
        frames_at_release = seen.frames;
    };
    seen.at_frame[72] = [&, this] {
        status_released = player_status_shown();
        lit_released = border_lit();
        tap(KEY_ESC);
    };
    run();
    ASSERT_GT(shown_at_release, shown_before);
    size_t shown_fast = 0;
    for (size_t i = shown_before; i < shown_at_release; ++i, ++shown_fast) {
        EXPECT_LE(seen.unshown_runs[i], FAST_FORWARD_FRAMES - 1) << "presented frame " << i;
        EXPECT_GE(seen.shown_at[i] - seen.shown_at[i - 1], FAST_FORWARD_PERIOD_MS * 1000000ull)
            << "presented frame " << i;
    }
    EXPECT_LT(shown_fast, 60u) << "frames were emulated without being shown";
    EXPECT_EQ(status_held, "FAST ×8");
    EXPECT_GT(lit_held, 0);
    // From the frame after the release on, every frame is presented.
    EXPECT_EQ(seen.shown_at.size() - shown_at_release, seen.frames - frames_at_release);
    for (size_t i = shown_at_release; i < seen.shown_at.size(); ++i) {
        if (i > shown_at_release) {
            EXPECT_EQ(seen.unshown_runs[i], 0u);
        }
        EXPECT_GE(seen.shown_at[i] - seen.shown_at[i - 1], FRAME_FLOOR_NS);
    }
    EXPECT_EQ(status_released, "");
    EXPECT_EQ(lit_released, 0);
}

// A message lasts about two seconds, whatever else goes on, and then gives
// way to what the status line shows otherwise: nothing, or PAUSED.
TEST_F(Player, AMessageLastsTwoSecondsThenTheBorderIsBlackAgain) {
    uint32_t shown_since = 0, gone_after = 0;
    int lit_shown = 0;
    seen.at_frame[2] = [&] {
        player_show_message("NO STATE");
        shown_since = SDL_GetTicks();
        lit_shown = border_lit();
    };
    for (unsigned frame = 3; frame < 1000; ++frame)
        seen.at_frame[frame] = [&, this] {
            if (gone_after || std::string(player_status_shown()) == "NO STATE") return;
            gone_after = SDL_GetTicks() - shown_since;
            EXPECT_EQ(border_lit(), 0);
            tap(KEY_P);
        };
    std::string during_pause, after_message;
    seen.at_idle[1] = [&] { player_show_message("STATE SAVED"); };
    seen.at_idle[2] = [&] { during_pause = player_status_shown(); };
    for (unsigned idle = 3; idle < 400; ++idle)
        seen.at_idle[idle] = [&, this] {
            if (!after_message.empty() || std::string(player_status_shown()) == "STATE SAVED") return;
            after_message = player_status_shown();
            tap(KEY_ESC);
        };
    run();
    EXPECT_GT(lit_shown, 0);
    EXPECT_GE(gone_after, STATUS_SHOW_MS);
    EXPECT_EQ(during_pause, "STATE SAVED") << "a message shows over PAUSED";
    EXPECT_EQ(after_message, "PAUSED") << "and PAUSED comes back after it";
}

}  // namespace
