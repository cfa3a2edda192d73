// velkarn-headless --screenshot: the PNG shows the picture cartridge's
// picture in true colour, pixel for pixel, as the screen would.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/machine_fixture.h"
#include "support/process.h"
#include "video/picture_fixture.h"

namespace {

struct rgb_image {
    unsigned width = 0, height = 0;
    std::vector<uint8_t> pixels;  // 8-bit red, green, blue
};

bool read_png(const std::string& path, rgb_image& image) {
    png_image png = {};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
    png.format = PNG_FORMAT_RGB;
    image.width = png.width;
    image.height = png.height;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    return png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
}

TEST(HeadlessScreenshot, ShowsThePictureInItsShades) {
    char name[] = "/tmp/velkarn-shot-XXXXXX.png";
    int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    close(fd);
    process_result result =
        run_process({build_path("velkarn-headless"), "--frames", "10", "--screenshot", name, picture_cartridge()});
    ASSERT_EQ(result.status, 0) << result.err;
    rgb_image image;
    bool read = read_png(name, image);
    std::remove(name);
    ASSERT_TRUE(read);
    ASSERT_EQ(image.width, 160u);
    ASSERT_EQ(image.height, 144u);
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x) {
            const uint8_t* p = &image.pixels[(y * image.width + x) * 3];
            rgb_colour expected = shade_colour(picture_shade(static_cast<int>(x), static_cast<int>(y)));
            ASSERT_TRUE(same_in_565({p[0], p[1], p[2]}, expected))
                << "pixel " << x << "," << y << ": " << int(p[0]) << " " << int(p[1]) << " " << int(p[2]);
        }
}

}  // namespace
