// The player's keys in the real program, in an X window under Xvfb, with a
// cartridge that counts its frames and keeps what it reads of the button
// row in battery RAM, so that the save file tells what the game saw:
// Backspace holds Select, P pauses (the save falls due and is written while
// paused, "PAUSED" stands in the border, Escape, closing the window and
// SIGTERM still quit) and resumes (the border black again), F2 and F4 save
// and load the state, and Tab held runs past the normal pace but never past
// eight times the console's; a game that restarts the LCD in every frame
// still quits on Escape, its save written.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "memory/save_fixture.h"
#include "support/machine_fixture.h"
#include "video/x_server_sdl_fixture.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Code at 0x100: enable RAM and zero the frame counter at 0xA000 (16 bits),
// then forever: select the button row of JOYP and keep its reading at
// 0xA002, and once per frame, at line 144, count the frame.
const std::vector<uint8_t> counting_code = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // LD A,0x0A ; LD (0x0000),A
    0xAF, 0xEA, 0x00, 0xA0,        // XOR A ; LD (0xA000),A
    0xEA, 0x01, 0xA0,              // LD (0xA001),A
    0x3E, 0x10, 0xE0, 0x00,        // loop: LD A,0x10 ; LDH (0x00),A
    0xF0, 0x00, 0xEA, 0x02, 0xA0,  // LDH A,(0x00) ; LD (0xA002),A
    0xF0, 0x44, 0xFE, 0x90,        // LDH A,(0x44) ; CP 144
    0x20, 0xF1,                    // JR NZ,loop
    0x21, 0x00, 0xA0, 0x34,        // LD HL,0xA000 ; INC (HL)
    0x20, 0x02, 0x23, 0x34,        // JR NZ,+2 ; INC HL ; INC (HL)
    0xF0, 0x44, 0xFE, 0x90,        // wait: LDH A,(0x44) ; CP 144
    0x28, 0xFA,                    // JR Z,wait
    0x18, 0xE1,                    // JR loop
};

unsigned frames_counted(const std::vector<uint8_t>& save) { return save.size() > 1 ? save[0] | save[1] << 8 : 0; }

class PlayerWindow : public ::testing::Test {
protected:
    x_server server;
    scratch_folder scratch;
    sdl_probe probe;
    running_process velkarn;
    std::string out;
    steady_clock::time_point started;

    void SetUp() override {
        server.start(16);
        if (IsSkipped() || HasFatalFailure()) return;
        std::string rom = scratch.put("game.gb", battery_image(0x13, 0x02, counting_code));
        velkarn = start_velkarn_on(server, rom, out, probe);
        started = steady_clock::now();
        ASSERT_EQ(out, "ROM type: 19, ROM size: 32768 bytes\n") << velkarn.err_seen;
    }
    void TearDown() override {
        stop_process(velkarn);
    }
    void send(const std::vector<std::string>& words) {
        int sent = send_window_event(server, words);
        if (sent < 0) GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
        ASSERT_EQ(sent, 0) << words[0];
    }
    // Waits up to 20 s for the save file to satisfy done.
    template <typename Done>
    std::vector<uint8_t> wait_for_save(Done done) const {
        auto deadline = steady_clock::now() + std::chrono::seconds(20);
        std::vector<uint8_t> save;
        while (!done(save = scratch.has("game.sav") ? scratch.get("game.sav") : std::vector<uint8_t>{}) &&
               steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(50));
        return save;
    }
    // Lit pixels in the border below the picture, once the screen shows lit
    // (true) or dark (false) there, or after 20 s.
    int border_lit_when(bool lit) const {
        auto deadline = steady_clock::now() + std::chrono::seconds(20);
        int count = -1;
        do {
            xwd_screen screen;
            if (server.screen(screen)) {
                count = 0;
                for (uint32_t y = 192; y < 240; ++y)
                    for (uint32_t x = 0; x < 320; ++x) {
                        rgb_colour c = screen.at(x, y);
                        count += c.red + c.green + c.blue > 0;
                    }
                if ((count > 0) == lit) return count;
            }
            std::this_thread::sleep_for(milliseconds(50));
        } while (steady_clock::now() < deadline);
        return count;
    }
    process_result finish() { return finish_process(velkarn, 30, out); }
};

TEST_F(PlayerWindow, BackspaceHoldsSelectForTheGame) {
    send({"press", "BackSpace"});
    std::this_thread::sleep_for(milliseconds(500));
    kill(velkarn.pid, SIGTERM);
    process_result result = finish();
    EXPECT_EQ(result.status, 0) << result.err;
    std::vector<uint8_t> save = scratch.get("game.sav");
    ASSERT_EQ(save.size(), 8192u);
    EXPECT_EQ(save[2] & 0x0F, 0x0B) << "button row: Select pressed, Start, B and A released";
}

// The game writes its RAM without pause, so during play no save falls due:
// the save that appears comes from the pause wait.  While paused it counts
// no frame; resumed it counts on; paused again, Escape ends it cleanly.
TEST_F(PlayerWindow, PauseStopsTheGameAndEscapeStillQuits) {
    std::this_thread::sleep_for(milliseconds(300));
    send({"key", "p"});
    std::vector<uint8_t> first = wait_for_save([](const std::vector<uint8_t>& s) { return s.size() == 8192; });
    ASSERT_EQ(first.size(), 8192u) << "no save written while paused";
    unsigned paused_at = frames_counted(first);
    EXPECT_GT(paused_at, 0u);
    EXPECT_GT(border_lit_when(true), 0) << "PAUSED is shown in the border";

    send({"key", "p"});
    EXPECT_EQ(border_lit_when(false), 0) << "resumed: the border is black again";
    std::this_thread::sleep_for(milliseconds(300));
    send({"key", "p"});
    std::vector<uint8_t> second =
        wait_for_save([paused_at](const std::vector<uint8_t>& s) { return frames_counted(s) > paused_at; });
    unsigned paused_again_at = frames_counted(second);
    EXPECT_GT(paused_again_at, paused_at) << "the game ran on once resumed";

    send({"key", "Escape"});
    process_result result = finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(frames_counted(scratch.get("game.sav")), paused_again_at) << "no frame after the pause";
    if (sdl_probe::available()) {
        EXPECT_EQ(probe.seen(), "init\nmode\nquit\n");
    }
}

// Paused, F4 finds no state yet and F2 writes one beside the image.  Resumed,
// the game counts on for a second; paused again, that count is saved, and F4
// puts the game back where F2 found it but leaves the save as it is (it may
// hold an in-game save newer than the state).  Resumed for a moment, the
// game writes from the state's count on, and the first save after the load
// keeps the one it replaces as game.sav.bak.
TEST_F(PlayerWindow, F2SavesTheStateAndF4PutsTheGameBack) {
    send({"key", "p"});
    std::vector<uint8_t> first = wait_for_save([](const std::vector<uint8_t>& s) { return s.size() == 8192; });
    ASSERT_EQ(first.size(), 8192u) << "no save written while paused";
    unsigned saved_at = frames_counted(first);
    // F4 with no state yet loads nothing.  The keys taken between two polls
    // are acted on together, the save before the load, so F2 waits until
    // the program has taken F4 on its own.
    send({"key", "F4"});
    std::this_thread::sleep_for(milliseconds(500));
    send({"key", "F2"});
    auto deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!scratch.has("game.state") && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    ASSERT_TRUE(scratch.has("game.state"));

    send({"key", "p"});
    std::this_thread::sleep_for(milliseconds(1000));
    send({"key", "p"});
    std::vector<uint8_t> later =
        wait_for_save([saved_at](const std::vector<uint8_t>& s) { return frames_counted(s) > saved_at; });
    ASSERT_GT(frames_counted(later), saved_at) << "the game ran on once resumed";
    send({"key", "F4"});
    std::this_thread::sleep_for(milliseconds(1500));  // past the second after which a save falls due
    EXPECT_TRUE(scratch.get("game.sav") == later) << "the load leaves the newer save alone";
    EXPECT_FALSE(scratch.has("game.sav.bak"));

    send({"key", "p"});
    std::this_thread::sleep_for(milliseconds(300));
    send({"key", "p"});
    deadline = steady_clock::now() + std::chrono::seconds(20);
    while (!scratch.has("game.sav.bak") && steady_clock::now() < deadline)
        std::this_thread::sleep_for(milliseconds(50));
    send({"key", "Escape"});
    process_result result = finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err.find("cannot load state"), std::string::npos) << result.err;
    ASSERT_TRUE(scratch.has("game.sav.bak"));
    EXPECT_TRUE(scratch.get("game.sav.bak") == later);
    unsigned after_load = frames_counted(scratch.get("game.sav"));
    EXPECT_GT(after_load, saved_at);
    EXPECT_LT(after_load, frames_counted(later)) << "counted on from the state, not from the save";
}

enum class way_out { escape_key, window_close, sigterm };

class PlayerWindowPaused : public PlayerWindow, public ::testing::WithParamInterface<way_out> {};

// Paused, with the save written, each way out still ends the program with
// status 0 and SDL shut down, and the exit writes nothing new.
TEST_P(PlayerWindowPaused, EachWayOutStillQuits) {
    send({"key", "p"});
    std::vector<uint8_t> paused = wait_for_save([](const std::vector<uint8_t>& s) { return s.size() == 8192; });
    ASSERT_EQ(paused.size(), 8192u) << "no save written while paused";
    switch (GetParam()) {
    case way_out::escape_key: send({"key", "Escape"}); break;
    case way_out::window_close: send({"close"}); break;
    case way_out::sigterm: kill(velkarn.pid, SIGTERM); break;
    }
    process_result result = finish();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(scratch.get("game.sav"), paused);
    if (sdl_probe::available()) {
        EXPECT_EQ(probe.seen(), "init\nmode\nquit\n");
    }
}

std::string way_out_name(const ::testing::TestParamInfo<way_out>& info) {
    static const char* const names[] = {"escape_key", "window_close", "sigterm"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, PlayerWindowPaused,
                         ::testing::Values(way_out::escape_key, way_out::window_close, way_out::sigterm),
                         way_out_name);

// With frames at least 16 ms apart the game could count at most one frame
// per 16 ms of the run; with Tab held for most of it, it counts more, but
// never more than eight console frames (16.74 ms each) per 16.74 ms.
TEST_F(PlayerWindow, TabHeldRunsPastTheNormalPaceUpToEightTimes) {
    send({"press", "Tab"});
    std::this_thread::sleep_for(milliseconds(1500));
    send({"release", "Tab"});
    std::this_thread::sleep_for(milliseconds(200));
    kill(velkarn.pid, SIGTERM);
    process_result result = finish();
    auto run_ms = std::chrono::duration_cast<milliseconds>(steady_clock::now() - started).count();
    EXPECT_EQ(result.status, 0) << result.err;
    unsigned frames = frames_counted(scratch.get("game.sav"));
    EXPECT_GT(frames, run_ms / 16 + 1) << "in " << run_ms << " ms";
    EXPECT_LE(frames, 8 * run_ms / 16.74 + 16) << "in " << run_ms << " ms";
}



// Code at 0x100: enable RAM, then forever: at LY 100 switch the LCD off and
// on again (no line 143 ever ends) and count the restart at 0xA000 (16
// bits).  Frames still end, a console frame after the last: the player
// answers Escape and writes the battery save as it leaves.
const std::vector<uint8_t> restarting_code = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // LD A,0x0A ; LD (0x0000),A
    0xAF, 0xEA, 0x00, 0xA0,        // XOR A ; LD (0xA000),A
    0xEA, 0x01, 0xA0,              // LD (0xA001),A
    0xF0, 0x44, 0xFE, 0x64,        // loop: LDH A,(0x44) ; CP 100
    0x20, 0xFA,                    // JR NZ,loop
    0xAF, 0xE0, 0x40,              // XOR A ; LDH (0x40),A
    0x3E, 0x91, 0xE0, 0x40,        // LD A,0x91 ; LDH (0x40),A
    0x21, 0x00, 0xA0, 0x34,        // LD HL,0xA000 ; INC (HL)
    0x20, 0x02, 0x23, 0x34,        // JR NZ,+2 ; INC HL ; INC (HL)
    0x18, 0xE8,                    // JR loop
};

TEST(PlayerWindowLcdRestarted, EscapeQuitsAndTheSaveIsWritten) {
    x_server server;
    server.start(16);
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;
    scratch_folder scratch;
    sdl_probe probe;
    std::string out;
    running_process velkarn = start_velkarn_on(server, scratch.put("game.gb", battery_image(0x13, 0x02, restarting_code)),
                                               out, probe);
    ASSERT_EQ(out, "ROM type: 19, ROM size: 32768 bytes\n") << velkarn.err_seen;
    std::this_thread::sleep_for(milliseconds(500));
    int sent = send_window_event(server, {"key", "Escape"});
    if (sent < 0) {
        stop_process(velkarn);
        GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
    }
    process_result result = finish_process(velkarn, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_TRUE(scratch.has("game.sav")) << "no battery save at exit";
    EXPECT_GT(frames_counted(scratch.get("game.sav")), 10u) << "the LCD restarts the game made";
}

}  // namespace
