// What the picture cartridge shows (picture_fixture.h), written from the
// cartridge's own description rather than from the renderer.
#include "video/picture_fixture.h"

#include <utility>

#include "host/runner/headless_png.h"
#include "support/machine_fixture.h"
#include "support/process.h"
#include "support/scratch.h"

int picture_shade(int x, int y) {
    // The window: a checkerboard of 4x4 squares from column 80, line 72,
    // shade 3 first.
    if (x >= 80 && y >= 72) return ((x - 80) / 4 + (y - 72) / 4) % 2 == 0 ? 3 : 0;
    // Two hollow 8x8 squares on lines 16-23: at column 16 in shade 3, at
    // column 56 in shade 0.
    const struct { int column, shade; } squares[] = {{16, 3}, {56, 0}};
    for (const auto& square : squares) {
        int dx = x - square.column, dy = y - 16;
        bool inside = dx >= 0 && dx < 8 && dy >= 0 && dy < 8;
        if (inside && (dx == 0 || dx == 7 || dy == 0 || dy == 7)) return square.shade;
    }
    // The background: four bands of 40 columns.
    return x / 40;
}

bool same_in_565(rgb_colour a, rgb_colour b) {
    return a.red >> 3 == b.red >> 3 && a.green >> 2 == b.green >> 2 && a.blue >> 3 == b.blue >> 3;
}

// The monochrome LCD's four shades.
rgb_colour shade_colour(int shade) {
    static const rgb_colour shades[4] = {{225, 248, 200}, {136, 192, 128}, {16, 102, 93}, {8, 24, 0}};
    return shades[shade];
}

std::string picture_cartridge() { return build_path("cartridges/picture/picture.gb"); }

bool read_png(const std::string& path, rgb_image& image) {
    rgb_picture picture;
    std::string reason;
    if (!png_read_rgb(path.c_str(), picture, reason)) return false;
    image = {picture.width, picture.height, std::move(picture.rgb)};
    return true;
}

rgb_image headless_screenshot(const std::string& cartridge, unsigned frames) {
    scratch_folder scratch;
    std::string shot = scratch.path("shot.png");
    process_result result = run_process(
        {build_path("velkarn-headless"), "--frames", std::to_string(frames), "--screenshot", shot, build_path(cartridge)});
    rgb_image image;
    if (result.status != 0 || !read_png(shot, image)) image = {};
    return image;
}
