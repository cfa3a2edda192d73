// PNG screenshots for velkarn-headless: each native pixel is turned back into
// 8-bit red, green and blue through the pixel format in use.
#include "host/headless_png.h"

#include <png.h>

#include <cstdio>

#include "video/palette.h"
#include "video/render.h"

// Writes the frame buffer to a PNG row by row, and returns true only when libpng raised no error
// and the file closed cleanly.
bool headless_write_png(const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // An error in a later libpng call jumps back here and ends in this cleanup. The test of info
    // comes first, so setjmp never sees a null png.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, SCREEN_WIDTH, SCREEN_HEIGHT, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    static png_byte row[SCREEN_WIDTH * 3];
    for (int y = 0; y < SCREEN_HEIGHT; ++y) {
        for (int x = 0; x < SCREEN_WIDTH; ++x)
            native_to_rgb(frame_buffer[y * SCREEN_WIDTH + x], &row[x * 3]);
        png_write_row(png, row);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes buffered bytes, so a full disk may show only here.
    return std::fclose(file) == 0;
}
