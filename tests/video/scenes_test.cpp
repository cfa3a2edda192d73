// The scene cartridges (cartridges/scenes) as velkarn-headless's screenshot
// shows them, every pixel, against pictures written from the cartridges'
// own descriptions: the ten sprites of a line, sprite priority by X and by
// OAM index, the window's own line counter and its colour 0 under a sprite
// behind the background (monochrome); colour 0 of each tile's own palette,
// the white start-up palettes and the priorities over colour 0 (colour);
// sprites cut by the left and top edges and the window's Y condition (both);
// and the start-up VRAM, the header's logo and the registered-trademark
// sign, on the first frame (monochrome).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <vector>

#include "support/machine_fixture.h"
#include "video/picture_fixture.h"

namespace {

// The half tile of both pictures: colour 0 in its left four columns, 1 in
// its right four.
unsigned half_tile(int column) { return column % 8 < 4 ? 0 : 1; }

// The window's row on each line of line_rules: shown from line 64, hidden
// on lines 72-79 and 88-95; -1 where it is hidden or not yet shown.
int line_rules_window_row(int y) {
    if (y < 64 || (y >= 72 && y < 80) || (y >= 88 && y < 96)) return -1;
    return y - 64 - (y >= 80 ? 8 : 0) - (y >= 96 ? 8 : 0);
}

int line_rules_shade(int x, int y) {
    if (y >= 8 && y < 16) {
        for (int sprite = 0; sprite < 10; ++sprite)
            if (x >= 14 * sprite && x < 14 * sprite + 8) return 3;
        return 0;
    }
    if (y >= 32 && y < 48) return x >= 40 && x < 48 ? 1 : x >= 48 && x < 52 ? 2 : 0;
    if (y >= 48 && y < 56) return x >= 40 && x < 48 ? 1 : 0;
    int row = line_rules_window_row(y);
    if (row < 0 || row >= 32) return 0;
    // Window map rows 0-3: tiles 4 (0000 1111), 5 (0000 2222), 6 (0000 3333), 2.
    unsigned colour = row < 24 ? half_tile(x) * static_cast<unsigned>(row / 8 + 1) : 1;
    if (colour == 0 && y < 72 && x >= 16 && x < 24) return 3;  // the sprite behind
    return static_cast<int>(colour);
}

// The colour number of edges at (x, y), for sprites `height` tall: sprites
// of colour 3 cut by the top edge (entries 0-7) and the left edge (8-14)
// over the window's colour 1 from line 96, colour 0 elsewhere.
unsigned edges_colour_number(int x, int y, int height) {
    for (int i = 0; i < 8; ++i) {
        int top = 1 + 2 * i - 16;
        if (x >= 8 + 16 * i && x < 16 + 16 * i && y >= top && y < top + height) return 3;
    }
    for (int j = 0; j < 7; ++j)
        if (x < 1 + j && y >= 24 + 16 * j && y < 24 + 16 * j + height) return 3;
    return y >= 96 ? 1 : 0;
}

// A colour as the console stores it, red in bits 0-4.
rgb_colour console_colour(unsigned value) {
    return {static_cast<int>((value & 31) << 3), static_cast<int>(((value >> 5) & 31) << 3),
            static_cast<int>(((value >> 10) & 31) << 3)};
}

constexpr unsigned WHITE = 0x7FFF;
constexpr unsigned BG_PALETTES[4][4] = {{0x0000, 0x001F, 0x03E0, 0x7C00},
                                        {0x7C1F, 0x7FE0, 0x03FF, 0x4210},
                                        {0x0010, 0x0200, 0x4000, 0x7FFF},
                                        {WHITE, WHITE, WHITE, WHITE}};  // never written
constexpr unsigned SPRITE = 0x3DEF;

unsigned colour_zero_colour(int x, int y) {
    bool sprite_behind = (y >= 4 && y < 12 && x >= 4 && x < 12) || (y >= 84 && y < 92 && x >= 84 && x < 92);
    bool sprite_front = y >= 20 && y < 28 && x >= 4 && x < 12;
    unsigned palette = 0, colour = 0;
    if (y >= 80 && x >= 80) {
        palette = 1, colour = half_tile(x - 80);
    } else if (y < 16) {
        int tile = x / 8;
        palette = tile < 5 ? 1 : tile < 10 ? 2 : tile < 15 ? 3 : 0;
        colour = half_tile(x);
    } else if (y < 32 && x < 40) {
        palette = 2, colour = half_tile(x);
    }
    if ((sprite_behind || sprite_front) && colour == 0) return SPRITE;
    return BG_PALETTES[palette][colour];
}

// How many pixels differ, and the first of them.
std::string differences(const rgb_image& image, const std::function<bool(rgb_colour, int, int)>& same) {
    if (image.width != 160 || image.height != 144) return "no screenshot";
    unsigned count = 0;
    std::ostringstream first;
    for (int y = 0; y < 144; ++y)
        for (int x = 0; x < 160; ++x)
            if (!same(image.at(static_cast<unsigned>(x), static_cast<unsigned>(y)), x, y) && count++ == 0) {
                rgb_colour p = image.at(static_cast<unsigned>(x), static_cast<unsigned>(y));
                first << ", the first at " << x << "," << y << ": " << p.red << " " << p.green << " " << p.blue;
            }
    if (count == 0) return "";
    return std::to_string(count) + " pixels differ" + first.str();
}

TEST(SceneCartridges, MonochromeSpriteLimitPriorityAndWindowLineCounter) {
    rgb_image image = headless_screenshot("cartridges/line_rules/line_rules.gb", 30);
    EXPECT_EQ(differences(image, [](rgb_colour p, int x, int y) { return same_in_565(p, shade_colour(line_rules_shade(x, y))); }),
              "");
}

TEST(SceneCartridges, MonochromeSpritesCutByTheEdgesAndTheWindowsYCondition) {
    rgb_image image = headless_screenshot("cartridges/edges/edges.gb", 30);
    EXPECT_EQ(differences(image,
                          [](rgb_colour p, int x, int y) {
                              return same_in_565(p, shade_colour(static_cast<int>(edges_colour_number(x, y, 8))));
                          }),
              "");
}

TEST(SceneCartridges, ColourTallSpritesCutByTheEdgesAndTheWindowsYCondition) {
    static constexpr unsigned palette[4] = {0x7FFF, 0x56B5, 0x294A, 0x0000};
    rgb_image image = headless_screenshot("cartridges/edges_colour/edges_colour.gbc", 30);
    EXPECT_EQ(differences(image,
                          [](rgb_colour p, int x, int y) {
                              rgb_colour want = console_colour(palette[edges_colour_number(x, y, 16)]);
                              return p.red >> 3 == want.red >> 3 && p.green >> 3 == want.green >> 3 &&
                                     p.blue >> 3 == want.blue >> 3;
                          }),
              "");
}

TEST(SceneCartridges, ColourZeroIsEachTilesOwnPaletteColourZero) {
    rgb_image image = headless_screenshot("cartridges/colour_zero/colour_zero.gbc", 30);
    EXPECT_EQ(differences(image,
                          [](rgb_colour p, int x, int y) {
                              rgb_colour want = console_colour(colour_zero_colour(x, y));
                              return p.red >> 3 == want.red >> 3 && p.green >> 3 == want.green >> 3 &&
                                     p.blue >> 3 == want.blue >> 3;
                          }),
              "");
}

// The start-up picture of a monochrome cartridge whose header holds logo
// (48 bytes from 0x0104): map rows 8 and 9 from column 4 hold its 24 tiles,
// lines 64-79 and x 32-127, the registered-trademark sign after the first
// twelve.  The logo is 48 by 8 source pixels, each shown as 2 by 2; byte i
// of its upper half (i < 24) holds source rows 2(i % 2) and 2(i % 2) + 1 of
// columns 4(i / 2) to 4(i / 2) + 3, one nibble each, high nibble first, and
// the lower half the same for rows 4-7.  Colour 1 on colour 0, which BGP
// 0xFC shows as shades 3 and 0.
int start_up_shade(const std::vector<uint8_t>& logo, int x, int y) {
    static constexpr uint8_t TRADEMARK[8] = {0x3C, 0x42, 0xB9, 0xA5, 0xB9, 0xA5, 0x42, 0x3C};
    if (y >= 64 && y < 72 && x >= 128 && x < 136) return (TRADEMARK[y - 64] >> (135 - x)) & 1 ? 3 : 0;
    if (y < 64 || y >= 80 || x < 32 || x >= 128) return 0;
    int column = (x - 32) / 2, row = (y - 64) / 2;
    int byte = (row / 4) * 24 + (column / 4) * 2 + (row % 4) / 2;
    int nibble = (row % 2) ? logo[static_cast<size_t>(byte)] & 0x0F : logo[static_cast<size_t>(byte)] >> 4;
    return (nibble >> (3 - column % 4)) & 1 ? 3 : 0;
}

TEST(SceneCartridges, MonochromeStartUpVramShowsTheHeadersLogoAndTheTrademarkSign) {
    std::ifstream file(build_path("cartridges/start_up_vram/start_up_vram.gb"), std::ios::binary);
    std::vector<uint8_t> image_bytes{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GE(image_bytes.size(), 0x150u);
    std::vector<uint8_t> logo(image_bytes.begin() + 0x104, image_bytes.begin() + 0x134);
    ASSERT_NE(std::count(logo.begin(), logo.end(), 0), 48) << "the cartridge's header holds no logo";
    rgb_image image = headless_screenshot("cartridges/start_up_vram/start_up_vram.gb", 1);
    EXPECT_EQ(differences(image, [&](rgb_colour p, int x, int y) { return same_in_565(p, shade_colour(start_up_shade(logo, x, y))); }),
              "");
}

}  // namespace
