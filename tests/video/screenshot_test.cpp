// velkarn-headless --screenshot: the PNG shows the picture cartridge's
// picture in true colour, pixel for pixel, as the screen would.
#include <gtest/gtest.h>

#include "video/picture_fixture.h"

namespace {

// The cartridge loads with the display off; the first frame after it is
// switched on again is not shown, so the picture is there a frame later than the load alone would make it.
TEST(HeadlessScreenshot, ShowsThePictureInItsShades) {
    rgb_image image = headless_screenshot("cartridges/picture/picture.gb", 10);
    ASSERT_EQ(image.width, 160u);
    ASSERT_EQ(image.height, 144u);
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x) {
            rgb_colour p = image.at(x, y);
            rgb_colour expected = shade_colour(picture_shade(static_cast<int>(x), static_cast<int>(y)));
            ASSERT_TRUE(same_in_565(p, expected)) << "pixel " << x << "," << y << ": " << p.red << " " << p.green << " " << p.blue;
        }
}

}  // namespace
