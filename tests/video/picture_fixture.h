// What the picture cartridge (cartridges/picture) shows, for the tests that
// look at it on an X screen and in velkarn-headless's screenshot.
#pragma once
#include <cstdint>
#include <string>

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
