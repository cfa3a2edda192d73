// PNG files for velkarn-headless through libpng's simplified interface:
// screenshots and difference pictures written, reference pictures read.
// Each native pixel is turned back into 8-bit red, green and blue through
// the pixel format in use.
#include "host/runner/headless_png.h"

#include <png.h>

#include <cstdio>

#include "memory/disk_file.h"
#include "video/palette.h"
#include "video/render.h"

// The picture is encoded in memory and written as the saves are (a
// temporary file renamed over the old one), never in place.
const char* png_write_rgb(const char* path, const uint8_t* rgb, unsigned width, unsigned height) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    bool ok = png_image_write_get_memory_size(image, size, 0, rgb, 0, nullptr) != 0;
    std::vector<uint8_t> encoded(ok ? size : 0);
    ok = ok && png_image_write_to_memory(&image, encoded.data(), &size, 0, rgb, 0, nullptr) != 0;
    static char reason[sizeof image.message];
    if (!ok) std::snprintf(reason, sizeof reason, "%s", image.message);
    png_image_free(&image);
    if (!ok) return reason;
    const disk_part whole = {encoded.data(), static_cast<size_t>(size)};
    return disk_write_file(path, &whole, 1);
}

bool png_read_rgb(const char* path, rgb_picture& picture, std::string& reason) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    bool ok = png_image_begin_read_from_file(&image, path) != 0;
    if (ok) {
        image.format = PNG_FORMAT_RGB;
        picture.width = image.width;
        picture.height = image.height;
        picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
        ok = png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
    }
    if (!ok) reason = image.message;
    png_image_free(&image);
    return ok;
}

void frame_to_rgb(const uint16_t* frame, uint8_t* rgb) {
    for (int i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) native_to_rgb(frame[i], &rgb[i * 3]);
}

const char* headless_write_png(const char* path, const uint16_t* frame) {
    static uint8_t rgb[SCREEN_WIDTH * SCREEN_HEIGHT * 3];
    frame_to_rgb(frame, rgb);
    return png_write_rgb(path, rgb, SCREEN_WIDTH, SCREEN_HEIGHT);
}
