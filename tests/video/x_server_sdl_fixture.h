// Test support for running velkarn itself in an X window: an Xvfb server per
// test that keeps an image of its screen in a folder (-fbdir), the reading
// of that XWD image, velkarn started on the server with the SDL probe, and
// window events sent with tools/x_window_event.cpp.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"
#include "support/sdl_probe.h"
#include "video/picture_fixture.h"

// An X screen dump: the header's fields are big-endian 32-bit words, the
// pixels follow the colour map in the byte order the header names.
struct xwd_screen {
    uint32_t width = 0, height = 0, bits_per_pixel = 0, bytes_per_line = 0, byte_order = 0;
    uint32_t masks[3] = {};
    std::string data;
    size_t pixels_at = 0;

    bool load(const std::string& path);
    uint32_t word(size_t at) const;
    // The pixel's channels scaled to 8 bits.
    rgb_colour at(uint32_t x, uint32_t y) const;
};

struct x_server {
    scratch_folder fbdir;  // where Xvfb keeps its screen image
    running_process xvfb;
    std::string display;   // "DISPLAY=:n", for a child's environment

    // Starts Xvfb with a 320x240 screen of depth bits.  Skips the test where
    // there is no Xvfb (fails under CI=true) or in a cross build, whose
    // velkarn finds no X libraries of its own.  Call from SetUp.
    void start(int depth);
    ~x_server();
    // The screen as it is now; false while there is no image yet.
    bool screen(xwd_screen& out) const;
};

// velkarn on image, on the server's display, with the probe preloaded.  A
// loaded X server can refuse a new client for a moment (its listen queue is
// full, and Xlib gives up at once), which SDL reports as a failed screen
// mode; the start is tried again in that case only.  out receives the
// report line.
running_process start_velkarn_on(const x_server& server, const std::string& image, std::string& out,
                                 const sdl_probe& probe);
// The same with the arguments given ("--record", "run.vkr", image).
running_process start_velkarn_with(const x_server& server, const std::vector<std::string>& args, std::string& out,
                                   const sdl_probe& probe);

// Runs tools/x_window_event with the window title "velkarn" and words
// ("close", "key Escape", "press Tab", ...); its exit status, or -1 where
// the tool was not built (no Xlib headers).
int send_window_event(const x_server& server, const std::vector<std::string>& words);
