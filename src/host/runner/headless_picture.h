// Picture checks: the last frame against a reference picture, the count of
// the pixels that differ, and a picture marking them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/runner/headless_png.h"

// How two pixels are taken to be the same.  Monochrome pictures by shade
// index, so that references in any four greys (other tools use 0xFF, 0xAA,
// 0x55, 0x00) or in velkarn's own green shades compare alike; colour
// pictures by the top five bits of each channel, the console's own colour
// depth, which a 5-bit channel widened to 8 bits in any of the usual ways
// keeps; or byte for byte.
enum picture_compare_mode { COMPARE_SHADE_INDEX, COMPARE_FIVE_BITS, COMPARE_EXACT };
const char* picture_compare_mode_name(picture_compare_mode mode);

// The shade of an 8-bit triple, 0 (lightest) to 3: the nearest of the four
// evenly spaced greys to its brightness.
unsigned picture_shade_index(const uint8_t* rgb);

// Counts the pixels of a and b (pixels triples each) that differ under
// mode; marks them in differs (one byte a pixel, 1 where they differ) when
// it is not null.
size_t picture_count_differences(const uint8_t* a, const uint8_t* b, size_t pixels, picture_compare_mode mode,
                                 uint8_t* differs);

// The difference picture: the frame faded towards white, each differing
// pixel pure red.
void picture_mark_differences(const uint8_t* frame, const uint8_t* differs, size_t pixels, uint8_t* out);
