// F2 and F4 as the SDL program takes them, in this process on SDL's dummy
// driver: a load with no state file says "NO STATE" and changes nothing, a
// save writes the state beside the image and says "STATE SAVED", loading it
// later puts the game back where it was and says "STATE LOADED", and a
// state that is refused ("BAD STATE") or cannot be written ("STATE ERROR")
// says so on the screen and leaves the game running as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "cpu/cpu.h"
#include "host/frame_loop.h"
#include "host/machine.h"
#include "host/player/player_sdl.h"
#include "host/player/state_keys.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"
#include "support/scratch.h"
#include "video/display.h"
#include "video/lcd.h"

namespace {

// LD HL,0xC000 ; loop: INC (HL) ; JR loop
const std::vector<uint8_t> counting = {0x21, 0x00, 0xC0, 0x34, 0x18, 0xFD};

class StateKeys : public ::testing::Test {
protected:
    scratch_folder scratch;

    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        std::vector<uint8_t> image = make_image(0x8000, 0x00);
        std::copy(counting.begin(), counting.end(), image.begin() + 0x100);
        std::string rom = scratch.put("game.gb", image);
        boot_image(image);
        video_open();
        player_install_hooks();
        state_keys_install(rom.c_str());
        running = 1;
        quit = 0;
    }
    // A key's request, taken between two lines as the main loop takes it.
    static void ask(uint32_t request) {
        input_request(request);
        frame_hooks.requests(input_take_requests());
    }
    // A request that fails: its message on standard error begins with
    // "velkarn: cannot <doing> '<the state file>': ", the status line shows
    // status.
    void ask_failing(uint32_t request, const std::string& doing, const std::string& status) const {
        ::testing::internal::CaptureStderr();
        ask(request);
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.rfind("velkarn: cannot " + doing + " '" + scratch.path("game.state") + "': ", 0), 0u) << err;
        EXPECT_EQ(std::string(player_status_shown()), status);
    }
    static void run_frames(int frames) {
        for (int line = 0; line < frames * 154; ++line) {
            if (scanline_run()) joypad_frame_end();
        }
    }
};

TEST_F(StateKeys, LoadingWithoutAStateFileSaysNoState) {
    run_frames(3);
    uint8_t counter = wram[0];
    ask(REQUEST_LOAD_STATE);
    EXPECT_EQ(std::string(player_status_shown()), "NO STATE");
    EXPECT_EQ(wram[0], counter);
    EXPECT_EQ(scratch.names(), std::vector<std::string>{"game.gb"});
}

TEST_F(StateKeys, ASavedStateLoadsBackWhereTheGameWas) {
    run_frames(5);
    uint8_t counter = wram[0];
    uint16_t pc = cpu_regs.PC;
    ask(REQUEST_SAVE_STATE);
    EXPECT_EQ(std::string(player_status_shown()), "STATE SAVED");
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.state"}));
    run_frames(1);
    ASSERT_NE(wram[0], counter) << "the game ran on";
    ask(REQUEST_LOAD_STATE);
    EXPECT_EQ(std::string(player_status_shown()), "STATE LOADED");
    EXPECT_EQ(wram[0], counter);
    EXPECT_EQ(cpu_regs.PC, pc);
}

TEST_F(StateKeys, ARefusedStateLeavesTheGameAsItIs) {
    scratch.put("game.state", std::vector<uint8_t>(100, 0x5A));
    run_frames(2);
    uint8_t counter = wram[0];
    ask_failing(REQUEST_LOAD_STATE, "load state", "BAD STATE");
    EXPECT_EQ(wram[0], counter);
}

// F2 over an older state keeps it as game.state.bak, one generation; if
// that copy cannot be made the older state is not replaced.
TEST_F(StateKeys, SavingKeepsTheStateItReplaces) {
    run_frames(2);
    ask(REQUEST_SAVE_STATE);
    const std::vector<uint8_t> first = scratch.get("game.state");
    run_frames(1);
    ask(REQUEST_SAVE_STATE);
    const std::vector<uint8_t> second = scratch.get("game.state");
    ASSERT_FALSE(second == first);
    EXPECT_TRUE(scratch.get("game.state.bak") == first);
    run_frames(1);
    ask(REQUEST_SAVE_STATE);
    EXPECT_TRUE(scratch.get("game.state.bak") == second);
    EXPECT_EQ(scratch.names(), (std::vector<std::string>{"game.gb", "game.state", "game.state.bak"}));

    std::remove(scratch.path("game.state.bak").c_str());
    ASSERT_EQ(mkdir(scratch.path("game.state.bak").c_str(), 0755), 0);
    const std::vector<uint8_t> third = scratch.get("game.state");
    run_frames(1);
    ask_failing(REQUEST_SAVE_STATE, "write state", "STATE ERROR");
    EXPECT_TRUE(scratch.get("game.state") == third);
}

// A direction held when F2 was pressed and let go before F4 is released
// after the load; one held down at F4 stays pressed.
TEST_F(StateKeys, ButtonsAfterALoadFollowTheKeysHeld) {
    run_frames(2);
    joypad_apply_key(KEYCODE_RIGHT, 1);
    ask(REQUEST_SAVE_STATE);
    joypad_apply_key(KEYCODE_RIGHT, 0);
    run_frames(2);
    joypad_apply_key(KEYCODE_DOWN, 1);
    run_frames(2);
    ASSERT_EQ(joypad_state, static_cast<uint8_t>(0xFF & ~JOY_DOWN));
    ask(REQUEST_LOAD_STATE);
    ASSERT_EQ(std::string(player_status_shown()), "STATE LOADED");
    EXPECT_EQ(joypad_state, static_cast<uint8_t>(0xFF & ~JOY_DOWN)) << "Right let go, Down still held";
    joypad_apply_key(KEYCODE_DOWN, 0);
    run_frames(2);
    EXPECT_EQ(joypad_state, 0xFF);
}

// A folder where the state would go: the rename over it fails.
TEST_F(StateKeys, AStateThatCannotBeWrittenSaysStateError) {
    ASSERT_EQ(mkdir(scratch.path("game.state").c_str(), 0755), 0);
    run_frames(2);
    uint8_t counter = wram[0];
    ask_failing(REQUEST_SAVE_STATE, "write state", "STATE ERROR");
    EXPECT_EQ(wram[0], counter);
}

}  // namespace
