// velkarn itself in an X window: under Xvfb, with SDL's x11 driver, the
// picture cartridge's picture appears at column 80, row 48 of the screen in
// the shades' colours and nothing else is drawn; SIGTERM, closing the window
// and the Escape key each end the program with status 0.  The screen is read
// from the XWD image that Xvfb keeps of its framebuffer (-fbdir); on a
// 24-bit screen SDL converts the 16-bit surface, which is where taking the
// pixel format from the surface rather than from the display matters.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"
#include "video/picture_fixture.h"

namespace {

std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return "";
}

// An X screen dump: the header's fields are big-endian 32-bit words, the
// pixels follow the colour map in the byte order the header names.
struct xwd_screen {
    uint32_t width = 0, height = 0, bits_per_pixel = 0, bytes_per_line = 0, byte_order = 0;
    uint32_t masks[3] = {};
    std::string data;
    size_t pixels_at = 0;

    bool load(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        data.assign(std::istreambuf_iterator<char>(file), {});
        if (data.size() < 100) return false;
        uint32_t header_size = word(0), ncolors = word(19 * 4);
        width = word(4 * 4);
        height = word(5 * 4);
        byte_order = word(7 * 4);
        bits_per_pixel = word(11 * 4);
        bytes_per_line = word(12 * 4);
        for (int i = 0; i < 3; ++i) masks[i] = word((14 + i) * 4);
        pixels_at = header_size + ncolors * 12;
        return (bits_per_pixel == 16 || bits_per_pixel == 32) && data.size() >= pixels_at + height * bytes_per_line;
    }
    uint32_t word(size_t at) const {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
        return value;
    }
    // The pixel's channels scaled to 8 bits.
    rgb_colour at(uint32_t x, uint32_t y) const {
        size_t offset = pixels_at + y * bytes_per_line + x * (bits_per_pixel / 8);
        uint32_t pixel = 0;
        for (uint32_t i = 0; i < bits_per_pixel / 8; ++i) {
            uint32_t byte = static_cast<uint8_t>(data[offset + i]);
            pixel |= byte_order == 0 ? byte << (8 * i) : byte << (bits_per_pixel - 8 * (i + 1));
        }
        int channel[3];
        for (int i = 0; i < 3; ++i) {
            uint32_t mask = masks[i];
            int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
            channel[i] = static_cast<int>(((pixel & mask) >> shift) << (8 - bits));
        }
        return {channel[0], channel[1], channel[2]};
    }
};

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
    scratch_folder fbdir;  // where Xvfb keeps its screen image
    running_process xvfb;
    std::string display;

    void SetUp() override {
#ifdef VELKARN_TEST_EMULATOR
        GTEST_SKIP() << "a cross build's velkarn finds no X libraries of its own";
#endif
        std::string server = find_program("Xvfb");
        if (server.empty()) {
            if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "Xvfb missing";
            GTEST_SKIP() << "Xvfb not installed (scripts/install-deps.sh installs it)";
        }
        std::string screen = "320x240x" + std::to_string(GetParam().depth);
        xvfb = start_process({server, "-displayfd", "1", "-screen", "0", screen, "-fbdir", fbdir.dir, "-nolisten", "tcp", "-nocursor"});
        std::string number = read_until(xvfb, "\n", 30);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
        display = "DISPLAY=:" + number.substr(0, number.find('\n'));
    }
    void TearDown() override {
        if (xvfb.pid > 0) {
            kill(xvfb.pid, SIGTERM);
            finish_process(xvfb, 30);
        }
    }
};

// A loaded X server can refuse a new client for a moment (its listen queue
// is full, and Xlib gives up at once), which SDL reports as a failed screen
// mode; the start is tried again in that case only.
running_process start_velkarn(const std::string& display, std::string& out) {
    running_process velkarn;
    for (int attempt = 0; attempt < 10; ++attempt) {
        velkarn = start_process({build_path("velkarn"), picture_cartridge()}, {"SDL_VIDEODRIVER=x11", display});
        out = read_until(velkarn, "\n", 30);
        if (!out.empty() || velkarn.err_seen.find("ERROR: SDL_SetVideoMode") == std::string::npos) break;
        finish_process(velkarn, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return velkarn;
}

TEST_P(XWindow, ShowsThePictureAndEndsWithStatusZero) {
    std::string out;
    running_process velkarn = start_velkarn(display, out);
    EXPECT_EQ(out, "ROM type: 0, ROM size: 32768 bytes\n") << velkarn.err_seen;

    // The cartridge loads with the display off, and the first frame after it
    // is switched on again is not shown: the picture is complete a few frames
    // in; wait for it.
    std::string difference = "no screen image";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!difference.empty() && std::chrono::steady_clock::now() < deadline) {
        xwd_screen screen;
        if (screen.load(fbdir.path("Xvfb_screen0"))) difference = compare_screen(screen);
        if (!difference.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(difference, "");

    ending how = GetParam().how;
    if (how == ending::sigterm) {
        kill(velkarn.pid, SIGTERM);
    } else {
        std::string tool = build_path("tests/x_window_event");
        if (access(tool.c_str(), X_OK) != 0) {
            kill(velkarn.pid, SIGKILL);
            finish_process(velkarn, 30);
            GTEST_SKIP() << "x_window_event was not built (no Xlib headers)";
        }
        process_result sent =
            run_process({tool, "velkarn", how == ending::window_close ? "close" : "escape"}, 30, {display});
        EXPECT_EQ(sent.status, 0) << sent.err;
    }
    process_result result = finish_process(velkarn, 30, out);
    EXPECT_EQ(result.status, 0) << result.err;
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
