// velkarn itself in an X window: under Xvfb, with SDL's x11 driver, the
// picture cartridge's picture appears at column 80, row 48 of the screen in
// the shades' colours and nothing else is drawn; SIGTERM, closing the window
// and the Escape key each end the program with status 0 and SDL shut down.
// The screen is read from the XWD image that Xvfb keeps of its framebuffer
// (-fbdir); on a 24-bit screen SDL converts the 16-bit surface, which is
// where taking the pixel format from the surface rather than from the
// display matters.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <sstream>
#include <thread>
#include <vector>

#include "video/x_server_sdl_fixture.h"

namespace {

// "" when the screen shows the picture in the middle and black around it,
// else the first difference.
std::string compare_screen(const xwd_screen& screen) {
    if (screen.width != 320 || screen.height != 240) return "screen size";
    for (uint32_t y = 0; y < 240; ++y)
        for (uint32_t x = 0; x < 320; ++x) {
            bool inside = x >= 80 && x < 240 && y >= 48 && y < 192;
            rgb_colour expected = inside ? shade_colour(picture_shade(static_cast<int>(x) - 80, static_cast<int>(y) - 48))
                                         : rgb_colour{0, 0, 0};
            rgb_colour seen = screen.at(x, y);
            if (!same_in_565(seen, expected)) {
                std::ostringstream text;
                text << "pixel " << x << "," << y << " is " << seen.red << " " << seen.green << " " << seen.blue
                     << ", expected " << expected.red << " " << expected.green << " " << expected.blue;
                return text.str();
            }
        }
    return "";
}

enum class ending { sigterm, window_close, escape_key };

struct window_case {
    int depth;
    ending how;
};

void PrintTo(const window_case& c, std::ostream* os) { *os << c.depth << "-bit screen"; }

class XWindow : public ::testing::TestWithParam<window_case> {
protected:
    x_server server;
    void SetUp() override { server.start(GetParam().depth); }
};

TEST_P(XWindow, ShowsThePictureAndEndsWithStatusZero) {
    std::string out;
    sdl_probe probe;
    running_process velkarn = start_velkarn_on(server, picture_cartridge(), out, probe);
    EXPECT_EQ(out, "ROM type: 0, ROM size: 32768 bytes\n") << velkarn.err_seen;

    // The cartridge loads with the display off, and the first frame after it
    // is switched on again is not shown: the picture is complete a few frames
    // in; wait for it.
    std::string difference = "no screen image";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!difference.empty() && std::chrono::steady_clock::now() < deadline) {
        xwd_screen screen;
        if (server.screen(screen)) difference = compare_screen(screen);
        if (!difference.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(difference, "");

    ending how = GetParam().how;
    if (how == ending::sigterm) {
        kill(velkarn.pid, SIGTERM);
    } else {
        int sent = send_window_event(server, how == ending::window_close ? std::vector<std::string>{"close"}
                                                                         : std::vector<std::string>{"key", "Escape"});
        if (sent < 0) {
            stop_process(velkarn);
            GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
        }
        EXPECT_EQ(sent, 0);
    }
    process_result result = finish_process(velkarn, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
    if (sdl_probe::available()) {
        EXPECT_EQ(probe.seen(), "init\nmode\nquit\n") << "SDL left running: the console would stay in graphics mode";
    }
}

std::string case_name(const ::testing::TestParamInfo<window_case>& info) {
    static const char* const names[] = {"sigterm", "window_close", "escape_key"};
    return std::string(names[static_cast<int>(info.param.how)]) + "_" + std::to_string(info.param.depth) + "bit";
}

INSTANTIATE_TEST_SUITE_P(Endings, XWindow,
                         ::testing::Values(window_case{16, ending::sigterm}, window_case{24, ending::sigterm},
                                           window_case{24, ending::window_close},
                                           window_case{16, ending::escape_key}),
                         case_name);

}  // namespace
