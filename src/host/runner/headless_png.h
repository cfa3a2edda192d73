// PNG files of the headless runner: pictures of 8-bit red, green and blue
// triples, row by row, written and read through libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct rgb_picture {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes
};

// Null once written, or the reason it could not be.
const char* png_write_rgb(const char* path, const uint8_t* rgb, unsigned width, unsigned height);
// Any PNG (grey, palette, with alpha, 16-bit), turned into 8-bit triples; on
// failure the reason libpng gives.
bool png_read_rgb(const char* path, rgb_picture& picture, std::string& reason);
// A frame of native pixels as 8-bit triples, through the pixel format in use.
void frame_to_rgb(const uint16_t* frame, uint8_t* rgb);
// Writes a frame of native pixels: null, or the reason it was not written.
const char* headless_write_png(const char* path, const uint16_t* frame);
