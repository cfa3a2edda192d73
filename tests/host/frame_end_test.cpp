// Where frames end: at the end of line 143 while the LCD runs, and one
// console frame (70,224 LCD cycles) after the last where no line 143 ends:
// the LCD off, or restarted before line 143 in every frame.  Each program
// below is booted, its first frame let go by, and then ten frames counted,
// with the emulated time they took.
#include <gtest/gtest.h>

#include <vector>

#include "host/frame_loop.h"
#include "memory/rtc.h"
#include "support/machine_fixture.h"
#include "video/lcd.h"

namespace {

struct frame_case {
    const char* name;
    std::vector<uint8_t> code;  // at 0x0150
    bool at_line_143;           // every frame ends with line 143
};

const frame_case frame_cases[] = {
    {"lcd_on", {0x18, 0xFE}, true},                            // jr self
    {"lcd_off", {0xAF, 0xE0, 0x40, 0x18, 0xFE}, false},        // LCDC 0, jr self
    {"lcd_restarted_at_ly_100",                                // LCDC 0 then 0x91 at LY 100
     {0xF0, 0x44, 0xFE, 0x64, 0x20, 0xFA, 0xAF, 0xE0, 0x40, 0x3E, 0x91, 0xE0, 0x40, 0x18, 0xF1}, false},
};

class FrameEnd : public ::testing::TestWithParam<frame_case> {};

// Lines run until the next frame is whole.  Every line lasts at least 456
// LCD cycles, so a frame holds at most 154 of them: a recording's line
// within its frame (one byte, 0-153) holds every line the program can
// write.
bool run_to_frame_end() {
    for (unsigned line = 0; line < 154; ++line)
        if (frame_loop_line()) return true;
    return false;
}

TEST_P(FrameEnd, AtLine143OrAConsoleFrameAfterTheLast) {
    const frame_case& c = GetParam();
    std::vector<uint8_t> image = make_image();
    image[0x100] = 0x00;  // nop; jp 0x0150
    image[0x101] = 0xC3;
    image[0x102] = 0x50;
    image[0x103] = 0x01;
    std::copy(c.code.begin(), c.code.end(), image.begin() + 0x150);
    boot_image(image);
    ASSERT_TRUE(run_to_frame_end());
    uint64_t started = rtc_emulated_cycles;
    for (unsigned frame = 0; frame < 10; ++frame) {
        ASSERT_TRUE(run_to_frame_end()) << "frame " << frame << " never ended";
        if (c.at_line_143) {
            EXPECT_EQ(ly_counter, LCD_LAST_VISIBLE_LINE);
        }
    }
    uint64_t took = rtc_emulated_cycles - started;
    // Lines end frames: a frame is over at the first line end at or past
    // its console frame, so it runs at most a line (the longer line of a
    // restart: two) long.
    EXPECT_GE(took, 10 * uint64_t{LCD_FRAME_CYCLES});
    EXPECT_LE(took, 10 * uint64_t{LCD_FRAME_CYCLES + 2 * 456});
}

INSTANTIATE_TEST_SUITE_P(Programs, FrameEnd, ::testing::ValuesIn(frame_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
