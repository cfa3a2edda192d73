// Compares a screenshot with a reference picture and prints how many pixels
// differ, for the picture tests of the public cartridges:
//   picture_compare monochrome|colour SHOT.png REFERENCE.png
// Monochrome pictures are compared by shade index, since velkarn shows its
// own four shades and the references grey levels 0xFF, 0xAA, 0x55, 0x00:
// each pixel becomes the number of the nearest of its picture's four
// levels.  Colour pictures are compared by the top five bits of each
// channel, since the console's colours have five.  Exit status 0 when no
// pixel differs, 1 when some do, 2 when a picture cannot be read or the
// sizes differ.
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct picture {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

bool read_png(const char* path, picture& out) {
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path)) return false;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// The shade number of a pixel: the reference's grey levels, or velkarn's
// shades (green 248, 192, 102, 24), lightest first; the nearest one.
unsigned shade_of(const unsigned char* p, const int (&levels)[4]) {
    unsigned best = 0;
    int best_distance = 1 << 30;
    for (unsigned i = 0; i < 4; ++i) {
        int distance = std::abs(p[1] - levels[i]);
        if (distance < best_distance) best = i, best_distance = distance;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "monochrome") != 0 && std::strcmp(argv[1], "colour") != 0)) {
        std::fputs("Usage: picture_compare monochrome|colour SHOT.png REFERENCE.png\n", stderr);
        return 2;
    }
    bool monochrome = std::strcmp(argv[1], "monochrome") == 0;
    picture shot, reference;
    if (!read_png(argv[2], shot) || !read_png(argv[3], reference)) {
        std::fputs("picture_compare: cannot read the pictures\n", stderr);
        return 2;
    }
    if (shot.width != reference.width || shot.height != reference.height) {
        std::fprintf(stderr, "picture_compare: %ux%u against %ux%u\n", shot.width, shot.height, reference.width,
                     reference.height);
        return 2;
    }
    static const int velkarn_levels[4] = {248, 192, 102, 24};
    static const int reference_levels[4] = {0xFF, 0xAA, 0x55, 0x00};
    unsigned long differing = 0;
    for (size_t i = 0; i < shot.rgb.size(); i += 3) {
        const unsigned char* a = &shot.rgb[i];
        const unsigned char* b = &reference.rgb[i];
        bool same = monochrome ? shade_of(a, velkarn_levels) == shade_of(b, reference_levels)
                               : (a[0] >> 3) == (b[0] >> 3) && (a[1] >> 3) == (b[1] >> 3) && (a[2] >> 3) == (b[2] >> 3);
        if (!same) {
            if (differing < 10)
                std::printf("pixel %zu,%zu: %d %d %d, reference %d %d %d\n", (i / 3) % shot.width,
                            (i / 3) / shot.width, a[0], a[1], a[2], b[0], b[1], b[2]);
            ++differing;
        }
    }
    std::printf("%lu differing pixels\n", differing);
    return differing == 0 ? 0 : 1;
}
