// Comparing the last frame with a reference picture, pixel by pixel.
#include "host/runner/headless_picture.h"

#include <cstring>

const char* picture_compare_mode_name(picture_compare_mode mode) {
    static const char* const names[] = {"by shade index", "by the top five bits of each channel", "exactly"};
    return names[mode];
}

// Brightness as the eye weighs the channels (ITU-R BT.601, in 1/1000), so
// that tinted shades fall into the same steps as the greys.
unsigned picture_shade_index(const uint8_t* rgb) {
    unsigned brightness = (299u * rgb[0] + 587u * rgb[1] + 114u * rgb[2]) / 1000u;
    return 3u - (brightness + 42u) / 85u;
}

static bool same_pixel(const uint8_t* a, const uint8_t* b, picture_compare_mode mode) {
    switch (mode) {
    case COMPARE_SHADE_INDEX: return picture_shade_index(a) == picture_shade_index(b);
    case COMPARE_FIVE_BITS: return ((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2])) < 8;
    case COMPARE_EXACT: break;
    }
    return std::memcmp(a, b, 3) == 0;
}

size_t picture_count_differences(const uint8_t* a, const uint8_t* b, size_t pixels, picture_compare_mode mode,
                                 uint8_t* differs) {
    size_t count = 0;
    for (size_t i = 0; i < pixels; ++i) {
        bool differ = !same_pixel(a + 3 * i, b + 3 * i, mode);
        count += differ;
        if (differs) differs[i] = differ;
    }
    return count;
}

void picture_mark_differences(const uint8_t* frame, const uint8_t* differs, size_t pixels, uint8_t* out) {
    static const uint8_t red[3] = {0xFF, 0x00, 0x00};
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            out[3 * i + c] = differs[i] ? red[c] : static_cast<uint8_t>((frame[3 * i + c] + 3u * 0xFF) / 4u);
}
