// The SDL screen with SDL's dummy driver: the pixel format taken from the
// surface, the copy into the middle of the screen, the frame pacing, SDL's
// keyboard and quit events, and a screen mode that cannot be set.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "cpu/cpu.h"
#include "input/event_device.h"
#include "input/joypad.h"
#include "input/program_keys.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "video/display.h"
#include "video/palette.h"
#include "video/picture_fixture.h"
#include "video/render.h"

namespace {

class Display : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        boot_blank();
        video_open();
        input_use_fd(-1);
        frame_pacing = 1;
    }
    void TearDown() override { frame_pacing = 1; }
    static void push_key(SDLKey key, bool down) {
        SDL_Event event = {};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 0);
    }
};

TEST_F(Display, TakesThePixelFormatFromTheScreenSurface) {
    const SDL_PixelFormat* format = SDL_GetVideoSurface()->format;
    EXPECT_EQ(format->BitsPerPixel, 16);
    EXPECT_EQ(screen_pixel_format.Rloss, format->Rloss);
    EXPECT_EQ(screen_pixel_format.Gloss, format->Gloss);
    EXPECT_EQ(screen_pixel_format.Bloss, format->Bloss);
    EXPECT_EQ(screen_pixel_format.Rshift, format->Rshift);
    EXPECT_EQ(screen_pixel_format.Gshift, format->Gshift);
    EXPECT_EQ(screen_pixel_format.Bshift, format->Bshift);
    EXPECT_EQ(dmg_shades[0], rgb_to_native(225, 248, 200));
    EXPECT_NE(dmg_shades[0], dmg_shades[3]);
}

// Every picture pixel lands at row 48 + y, column 80 + x; nothing else of
// the screen is written.
TEST_F(Display, PresentsThePictureInTheMiddleOfTheScreen) {
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) frame_buffer[i] = static_cast<uint16_t>(i + 1);
    frame_pacing = 0;
    SDL_Surface* surface = SDL_GetVideoSurface();
    ASSERT_EQ(surface->w, 320);
    ASSERT_EQ(surface->h, 240);
    constexpr uint16_t UNTOUCHED = 0x5A5A;
    SDL_FillRect(surface, nullptr, UNTOUCHED);
    present_frame(frame_buffer);
    SDL_LockSurface(surface);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint16_t pixel = *reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                                                y * surface->pitch + 2 * x);
            bool inside = x >= 80 && x < 240 && y >= 48 && y < 192;
            uint16_t expected = inside ? frame_buffer[(y - 48) * SCREEN_WIDTH + (x - 80)] : UNTOUCHED;
            ASSERT_EQ(pixel, expected) << x << "," << y;
        }
    SDL_UnlockSurface(surface);
}

TEST(DisplayCopy, PlacesRowsByThePitch) {
    std::vector<uint16_t> frame(SCREEN_WIDTH * SCREEN_HEIGHT);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(0x8000 | i);
    for (uint16_t pitch : {640, 704}) {
        std::vector<uint8_t> pixels(240u * pitch, 0xAA);
        display_copy_frame(pixels.data(), pitch, frame.data());
        size_t first = 48u * pitch + 160, last = 191u * pitch + 478;
        EXPECT_EQ(pixels[first] | pixels[first + 1] << 8, frame.front()) << "pitch " << pitch;
        EXPECT_EQ(pixels[last] | pixels[last + 1] << 8, frame.back()) << "pitch " << pitch;
        for (size_t byte = 0; byte < pixels.size(); ++byte) {
            size_t row = byte / pitch, column = byte % pitch;
            bool inside = row >= 48 && row < 192 && column >= 160 && column < 480;
            if (!inside) {
                ASSERT_EQ(pixels[byte], 0xAA) << "pitch " << pitch << " byte " << byte;
            }
        }
    }
}

// Frames are never presented sooner than 16 ms apart, the first not sooner
// than 16 ms after video_open started the schedule.  Measured from before
// one call to after the next, so a slow host can only lengthen the gap.
TEST_F(Display, PresentsFramesAtLeastSixteenMillisecondsApart) {
    using clock = std::chrono::steady_clock;
    std::vector<uint64_t> shown = {display_pace.shown};
    std::vector<clock::time_point> before, after;
    for (int frame = 0; frame < 6; ++frame) {
        before.push_back(clock::now());
        present_frame(frame_buffer);
        after.push_back(clock::now());
        shown.push_back(display_pace.shown);
    }
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_GE(shown[i] - shown[i - 1], FRAME_FLOOR_NS) << "frame " << i;
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_GE(after[i] - before[i - 1], std::chrono::nanoseconds(FRAME_FLOOR_NS)) << "frame " << i;
}

TEST_F(Display, WithoutPacingLeavesTheScheduleAlone) {
    frame_pacing = 0;
    frame_pace before = display_pace;
    SDL_Delay(20);
    for (int frame = 0; frame < 3; ++frame) present_frame(frame_buffer);
    EXPECT_EQ(display_pace.shown, before.shown);
    EXPECT_EQ(display_pace.due, before.due);
}

TEST_F(Display, SdlKeysDriveTheButtonsAndTheTraceKey) {
    frame_pacing = 0;
    const struct { SDLKey key; uint8_t bit; } buttons[] = {
        {SDLK_RETURN, JOY_START}, {SDLK_BACKSPACE, JOY_SELECT}, {SDLK_z, JOY_B}, {SDLK_x, JOY_A}, {SDLK_DOWN, JOY_DOWN},
        {SDLK_UP, JOY_UP}, {SDLK_LEFT, JOY_LEFT}, {SDLK_RIGHT, JOY_RIGHT},
    };
    for (const auto& button : buttons) {
        push_key(button.key, true);
        present_frame(frame_buffer);
        EXPECT_EQ(joypad_state, static_cast<uint8_t>(0xFF & ~button.bit)) << button.key;
        joypad_frame_end();
        joypad_frame_end();
        push_key(button.key, false);
        present_frame(frame_buffer);
        EXPECT_EQ(joypad_state, 0xFF) << button.key;
    }
    push_key(SDLK_a, true);
    push_key(SDLK_SPACE, true);
    present_frame(frame_buffer);
    EXPECT_EQ(joypad_state, 0xFF);
    trace_countdown = 0;
    push_key(SDLK_c, true);
    present_frame(frame_buffer);
    EXPECT_EQ(trace_countdown, 1);
    EXPECT_EQ(input_requests, 0u);
}

// The SDL keyboard's events are taken once a frame, so a key tapped within
// one frame comes as a press and a release together: the button is still
// pressed for the frame after, where the game's once-a-frame read sees it,
// and let go at the frame boundary after that.
TEST_F(Display, AKeyTappedWithinAFrameStaysPressedForAFrame) {
    frame_pacing = 0;
    push_key(SDLK_x, true);
    push_key(SDLK_x, false);
    present_frame(frame_buffer);
    EXPECT_EQ(joypad_state, static_cast<uint8_t>(0xFF & ~JOY_A));
    EXPECT_EQ(joypad_new_presses, JOY_A);
    joypad_frame_end();
    EXPECT_EQ(joypad_state, static_cast<uint8_t>(0xFF & ~JOY_A)) << "through the next frame";
    joypad_frame_end();
    EXPECT_EQ(joypad_state, 0xFF);
}

// The keyboard reaches the program's keys as the event device does.
TEST_F(Display, SdlKeysLeaveTheProgramRequests) {
    frame_pacing = 0;
    const struct { SDLKey key; uint32_t request; } keys[] = {
        {SDLK_p, REQUEST_PAUSE}, {SDLK_F2, REQUEST_SAVE_STATE}, {SDLK_F4, REQUEST_LOAD_STATE},
    };
    for (const auto& k : keys) {
        push_key(k.key, true);
        push_key(k.key, false);
        display_take_events();
        EXPECT_EQ(input_take_requests(), k.request) << k.key;
    }
    push_key(SDLK_TAB, true);
    display_take_events();
    EXPECT_EQ(fast_forward_held, 1);
    push_key(SDLK_TAB, false);
    present_frame(frame_buffer);
    EXPECT_EQ(fast_forward_held, 0);
    EXPECT_EQ(joypad_state, 0xFF);
}

// On the framebuffer console a key can reach both the event device and
// SDL's keyboard: the second copy changes nothing.
TEST_F(Display, AKeyFromBothSourcesActsOnce) {
    frame_pacing = 0;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    input_use_fd(fds[0]);
    struct input_event record = {};
    record.type = EV_KEY;
    record.code = KEY_RIGHT;
    record.value = 1;
    ASSERT_EQ(write(fds[1], &record, sizeof record), static_cast<ssize_t>(sizeof record));
    input_poll();
    cpu_regs.stopped = 1;  // STOP entered after the first copy arrived
    push_key(SDLK_RIGHT, true);
    present_frame(frame_buffer);
    EXPECT_EQ(joypad_state, 0xFE);
    EXPECT_EQ(cpu_regs.stopped, 1);
    // Pause is a toggle: a second copy of the press would undo the first.
    record.code = KEY_P;
    ASSERT_EQ(write(fds[1], &record, sizeof record), static_cast<ssize_t>(sizeof record));
    input_poll();
    push_key(SDLK_p, true);
    present_frame(frame_buffer);
    EXPECT_EQ(input_take_requests(), REQUEST_PAUSE);
    input_use_fd(-1);
    close(fds[0]);
    close(fds[1]);
}

TEST_F(Display, EscapeOrClosingTheWindowAsksToQuit) {
    frame_pacing = 0;
    push_key(SDLK_ESCAPE, false);
    present_frame(frame_buffer);
    EXPECT_EQ(input_take_requests(), 0u);
    push_key(SDLK_ESCAPE, true);
    present_frame(frame_buffer);
    EXPECT_EQ(input_take_requests(), REQUEST_QUIT);
    SDL_Event quit_event = {};
    quit_event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit_event), 0);
    present_frame(frame_buffer);
    EXPECT_EQ(input_take_requests(), REQUEST_QUIT);
}

// No surface, no emulation: the reason, status 1, and no report line
// (the image is read before the screen opens, but reported after it).
TEST(DisplayOpen, WithoutAScreenModeStopsWithStatusOne) {
    process_result result = run_process({build_path("velkarn"), picture_cartridge()}, 30,
                                        {"SDL_VIDEODRIVER=no-such-driver"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err.rfind("velkarn: cannot open the screen (SDL video driver no-such-driver): ", 0), 0u)
        << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
