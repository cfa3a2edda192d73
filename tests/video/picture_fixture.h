// What the picture cartridge (cartridges/picture) shows, for the tests that
// look at it on an X screen and in velkarn-headless's screenshot, and the
// screenshots themselves.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The shade (0 lightest .. 3) of picture pixel (x, y), 0 <= x < 160, y < 144.
int picture_shade(int x, int y);

// An 8-bit colour compared at the precision of a 5-6-5 pixel, which is what
// every colour passed through.
struct rgb_colour {
    int red, green, blue;
};
bool same_in_565(rgb_colour a, rgb_colour b);
rgb_colour shade_colour(int shade);

std::string picture_cartridge();  // the built image

// A picture as 8-bit red, green, blue per pixel, row by row.
struct rgb_image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;
    rgb_colour at(unsigned x, unsigned y) const {
        const uint8_t* p = &pixels[(y * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};
bool read_png(const std::string& path, rgb_image& image);
// The last of `frames` frames of the built cartridge (a path relative to the
// build tree) as velkarn-headless --screenshot wrote it; empty (width 0)
// when the run or the PNG failed.
rgb_image headless_screenshot(const std::string& cartridge, unsigned frames);
