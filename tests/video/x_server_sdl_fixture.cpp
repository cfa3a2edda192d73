// Test support: Xvfb, its screen image, velkarn in a window, window events.
#include "video/x_server_sdl_fixture.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/machine_fixture.h"

namespace {

// Tries the PATH folders in order and returns the first executable match, or "" when there is
// none, which start turns into a skip or a failure.
std::string find_program(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (access((folder + "/" + name).c_str(), X_OK) == 0) return folder + "/" + name;
    return "";
}

}  // namespace

// Refuses a file shorter than 100 bytes, the 25 header words, so that the word calls below stay
// inside data. The fields are already overwritten when the last check fails, so they mean
// something only after true.
bool xwd_screen::load(const std::string& path) {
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
    // The header's own size is read from word 0 because the window name follows the fixed fields;
    // each colour map entry after it takes 12 bytes.
    pixels_at = header_size + ncolors * 12;
    return (bits_per_pixel == 16 || bits_per_pixel == 32) && data.size() >= pixels_at + height * bytes_per_line;
}

uint32_t xwd_screen::word(size_t at) const {
    uint32_t value = 0;
    // Without the cast to uint8_t, a byte of 0x80 or more would be sign-extended where char is
    // signed and set all the higher bits.
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<uint8_t>(data[at + i]);
    return value;
}

rgb_colour xwd_screen::at(uint32_t x, uint32_t y) const {
    size_t offset = pixels_at + y * bytes_per_line + x * (bits_per_pixel / 8);
    uint32_t pixel = 0;
    for (uint32_t i = 0; i < bits_per_pixel / 8; ++i) {
        uint32_t byte = static_cast<uint8_t>(data[offset + i]);
        // Order 0 has the least significant byte first: at 16 bits, 00 F8 gives 0xF800, and so
        // does F8 00 in the other order.
        pixel |= byte_order == 0 ? byte << (8 * i) : byte << (bits_per_pixel - 8 * (i + 1));
    }
    int channel[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t mask = masks[i];
        int shift = __builtin_ctz(mask), bits = __builtin_popcount(mask);
        // The low bits stay zero, so full green under mask 0x07E0 (shift 5, 6 bits) becomes 63 <<
        // 2 = 252, not 255; compare_screen therefore compares in 5-6-5.
        channel[i] = static_cast<int>(((pixel & mask) >> shift) << (8 - bits));
    }
    return {channel[0], channel[1], channel[2]};
}

void x_server::start(int depth) {
#ifdef VELKARN_TEST_EMULATOR
    GTEST_SKIP() << "a cross build's velkarn finds no X libraries of its own";
#endif
    std::string server = find_program("Xvfb");
    if (server.empty()) {
        if (const char* ci = std::getenv("CI"); ci && std::string(ci) == "true") FAIL() << "Xvfb missing";
        GTEST_SKIP() << "Xvfb not installed (scripts/install-deps.sh installs it)";
    }
    std::string screen = "320x240x" + std::to_string(depth);
    // With -displayfd the server picks a free display number itself and writes it to its standard
    // output, so servers running side by side do not collide; "99\n" becomes "DISPLAY=:99".
    xvfb = start_process({server, "-displayfd", "1", "-screen", "0", screen, "-fbdir", fbdir.dir, "-nolisten", "tcp", "-nocursor"});
    std::string number = read_until(xvfb, "\n", 30);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
    display = "DISPLAY=:" + number.substr(0, number.find('\n'));
}

x_server::~x_server() {
    // start can return before any server runs. The folder fbdir is destroyed only after this body,
    // once the server has been told to end.
    if (xvfb.pid > 0) {
        kill(xvfb.pid, SIGTERM);
        finish_process(xvfb, 30);
    }
}

bool x_server::screen(xwd_screen& out) const { return out.load(fbdir.path("Xvfb_screen0")); }

// Xlib's own small leaks, seen once SDL_Quit has closed the display, are not
// the program's.
running_process start_velkarn_on(const x_server& server, const std::string& image, std::string& out,
                                 const sdl_probe& probe) {
    return start_velkarn_with(server, {image}, out, probe);
}

running_process start_velkarn_with(const x_server& server, const std::vector<std::string>& args, std::string& out,
                                   const sdl_probe& probe) {
    std::vector<std::string> argv = {build_path("velkarn")};
    argv.insert(argv.end(), args.begin(), args.end());
    running_process velkarn;
    std::string suppressions = "LSAN_OPTIONS=suppressions=" + source_path("tests/support/lsan_suppressions.txt");
    for (int attempt = 0; attempt < 10; ++attempt) {
        // A refused attempt may have logged calls already; the test expects the log of one run
        // alone.
        unlink(probe.folder.path("sdl.log").c_str());
        velkarn = start_process(argv,
                                probe.env({"SDL_VIDEODRIVER=x11", server.display, suppressions}));
        out = read_until(velkarn, "\n", 30);
        // Any other silent ending is returned at once, with out empty, for the caller's checks to
        // report.
        if (!out.empty() || velkarn.err_seen.find("velkarn: cannot open the screen") == std::string::npos) break;
        finish_process(velkarn, 30);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return velkarn;
}

int send_window_event(const x_server& server, const std::vector<std::string>& words) {
    std::string tool = build_path("tests/x_window_event");
    if (access(tool.c_str(), X_OK) != 0) return -1;
    std::vector<std::string> argv = {tool, "velkarn"};
    argv.insert(argv.end(), words.begin(), words.end());
    return run_process(argv, 30, {server.display}).status;
}
