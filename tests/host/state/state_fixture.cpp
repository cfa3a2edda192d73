// Support for the save-state tests.
#include "host/state/state_fixture.h"

#include <gtest/gtest.h>

#include <iterator>

#include "host/state/crc32.h"
#include "host/machine.h"
#include "host/state/save_state.h"
#include "input/joypad.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"

namespace {
// Time stands still here, so host time passing between two runs cannot make their states differ.
int64_t still_clock() { return 1700000000 * RTC_TICKS_PER_SECOND; }

// Start, then A, then Down and Right, then nothing, ten frames each: menus
// move, the joypad cartridge sees presses, a stopped CPU wakes.
uint8_t buttons_of_frame(size_t frame) {
    static const uint8_t held[] = {JOY_START, JOY_A, JOY_DOWN | JOY_RIGHT, 0};
    // The pattern repeats every 40 frames: frame 25 gives 25 / 10 % 4 = 2, Down and Right.
    // Inverted, a held button is a 0 bit.
    return static_cast<uint8_t>(~held[frame / 10 % std::size(held)]);
}
}  // namespace

// A failed load marks the test failed but does not end it, and skips the reset, so callers must
// stop on false.
bool boot_state_cartridge(const std::string& path) {
    machine_power_off();
    screen_pixel_format = PIXEL_FORMAT_RGB565;
    palette_compute_shades();
    rtc_time_source = still_clock;
    std::string reason;
    bool loaded = rom_load_file(path.c_str(), reason);
    EXPECT_TRUE(loaded) << path << ": " << reason;
    if (loaded) machine_reset();
    return loaded;
}

std::vector<uint8_t> machine_state() {
    std::vector<uint8_t> bytes(state_size());
    state_save_bytes(bytes.data());
    return bytes;
}

// Counting frames from first_frame keeps the buttons in step when a run is split or resumed. Lines
// after the last finished frame show only in end_state.
state_recording record_lines(unsigned lines, size_t first_frame) {
    state_recording recording;
    joypad_set_state(buttons_of_frame(first_frame));
    for (unsigned line = 0; line < lines; ++line) {
        if (!scanline_run()) continue;
        recording.frames.push_back(crc32_of(frame_buffer, sizeof frame_buffer));
        joypad_set_state(buttons_of_frame(first_frame + recording.frames.size()));
    }
    recording.end_state = machine_state();
    return recording;
}
