// Picture checks: how pixels are taken to be the same (shade index for
// monochrome, the top five bits for colour, bytes for --expect-exact), and
// the runner comparing its last frame with a reference, printing the count
// and marking the differing pixels in the --diff picture.  References are
// made by the tests from the project's own pictures, in the grey shades or
// the widened colours other tools write; acid2's own references are read
// and compared the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "host/runner/headless_picture.h"
#include "host/runner/headless_support.h"
#include "support/scratch.h"

namespace {

using headless_test::cartridge;
using headless_test::count_red;
using headless_test::read_png;
using headless_test::run;

constexpr size_t PIXELS = 160 * 144;

struct shade_case {
    uint8_t rgb[3];
    unsigned shade;
};

TEST(PictureShade, GreysAndVelkarnsGreensGiveTheSameIndexes) {
    const shade_case cases[] = {
        {{0xFF, 0xFF, 0xFF}, 0}, {{0xAA, 0xAA, 0xAA}, 1}, {{0x55, 0x55, 0x55}, 2}, {{0x00, 0x00, 0x00}, 3},
        {{224, 248, 200}, 0},    {{136, 192, 128}, 1},    {{16, 100, 88}, 2},      {{8, 24, 0}, 3},
    };
    for (const shade_case& c : cases)
        EXPECT_EQ(picture_shade_index(c.rgb), c.shade) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
}

// Every 5-bit channel value, widened as velkarn does (c << 3) and as other
// tools do ((c << 3) | (c >> 2)): the same by five bits; exactly the same
// only where c >> 2 is 0.
TEST(PictureCompare, FiveBitsTakesEitherWideningOfAChannel) {
    std::vector<uint8_t> ours, theirs;
    size_t differ_exactly = 0;
    for (unsigned c = 0; c < 32; ++c) {
        for (uint8_t value : {static_cast<uint8_t>(c << 3), static_cast<uint8_t>(c << 3 | 0x07)}) {
            ours.insert(ours.end(), {static_cast<uint8_t>(c << 3), 0x00, static_cast<uint8_t>(c << 3)});
            theirs.insert(theirs.end(), {value, 0x00, static_cast<uint8_t>(c << 3 | c >> 2)});
            differ_exactly += value != (c << 3) || (c >> 2) != 0;
        }
    }
    size_t pixels = ours.size() / 3;
    EXPECT_EQ(picture_count_differences(ours.data(), theirs.data(), pixels, COMPARE_FIVE_BITS, nullptr), 0u);
    EXPECT_EQ(picture_count_differences(ours.data(), theirs.data(), pixels, COMPARE_EXACT, nullptr), differ_exactly);
}

TEST(PictureCompare, CountsAndMarksEachKindOfDifference) {
    const uint8_t a[] = {0x00, 0x00, 0x00, 0x80, 0x80, 0x80, 0xFF, 0xFF, 0xFF, 0x10, 0x20, 0x30};
    const uint8_t b[] = {0x08, 0x00, 0x00, 0x80, 0x80, 0x81, 0x55, 0x55, 0x55, 0x10, 0x20, 0x30};
    struct { picture_compare_mode mode; std::vector<uint8_t> differs; } cases[] = {
        {COMPARE_EXACT, {1, 1, 1, 0}},
        {COMPARE_FIVE_BITS, {1, 0, 1, 0}},  // bit 3 of red differs in the first
        {COMPARE_SHADE_INDEX, {0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> differs(4, 9);
        size_t count = picture_count_differences(a, b, 4, c.mode, differs.data());
        EXPECT_EQ(differs, c.differs) << picture_compare_mode_name(c.mode);
        EXPECT_EQ(count, static_cast<size_t>(std::count(c.differs.begin(), c.differs.end(), 1)));
    }
}

// The grey reference another tool would write for a monochrome frame.
rgb_picture greys_of(const rgb_picture& frame) {
    static const uint8_t greys[4] = {0xFF, 0xAA, 0x55, 0x00};
    rgb_picture out = frame;
    for (size_t i = 0; i < out.rgb.size(); i += 3)
        std::fill_n(&out.rgb[i], 3, greys[picture_shade_index(&frame.rgb[i])]);
    return out;
}

// The widened colours another tool would write for a colour frame.
rgb_picture widened(const rgb_picture& frame) {
    rgb_picture out = frame;
    for (uint8_t& channel : out.rgb) channel = static_cast<uint8_t>(channel | channel >> 5);
    return out;
}

void write(const std::string& path, const rgb_picture& picture) {
    ASSERT_EQ(png_write_rgb(path.c_str(), picture.rgb.data(), picture.width, picture.height), nullptr);
}

rgb_picture screenshot(const scratch_folder& dir, const std::string& image, const std::string& frames) {
    std::string shot = dir.path("shot.png");
    process_result result = run({"--frames", frames, "--screenshot", shot, image});
    EXPECT_EQ(result.status, 0) << result.err;
    return read_png(shot);
}

struct expect_case {
    const char* name;
    const char* image;
    const char* suffix;
    rgb_picture (*reference_of)(const rgb_picture&);
    const char* compared;
};

void PrintTo(const expect_case& c, std::ostream* os) { *os << c.name; }

class ExpectPicture : public ::testing::TestWithParam<expect_case> {};

// The reference made from the frame itself matches; with pixels changed in
// it, the run fails, prints how many differ, and the diff marks exactly
// those.
TEST_P(ExpectPicture, MatchesItsReferenceAndCountsChangedPixels) {
    scratch_folder dir;
    std::string image = cartridge(GetParam().image, GetParam().suffix);
    rgb_picture reference = GetParam().reference_of(screenshot(dir, image, "30"));
    ASSERT_EQ(reference.rgb.size(), PIXELS * 3);
    write(dir.path("reference.png"), reference);
    process_result same = run({"--frames", "30", "--expect", dir.path("reference.png"), image});
    EXPECT_EQ(same.status, 0) << same.err;
    std::string compared = std::string(" (compared ") + GetParam().compared + ")\n";
    EXPECT_NE(same.err.find("0 pixels differ from '" + dir.path("reference.png") + "'" + compared), std::string::npos)
        << same.err;

    const size_t changed[] = {0, 161, 5000, 23039};
    for (size_t pixel : changed)
        for (int c = 0; c < 3; ++c) reference.rgb[pixel * 3 + c] = reference.rgb[pixel * 3 + c] >= 0x80 ? 0x00 : 0xFF;
    write(dir.path("changed.png"), reference);
    std::string diff = dir.path("diff.png");
    process_result other = run({"--frames", "30", "--expect", dir.path("changed.png"), "--diff", diff, image});
    EXPECT_EQ(other.status, 1) << other.err;
    EXPECT_NE(other.err.find("4 pixels differ from"), std::string::npos) << other.err;
    rgb_picture marks = read_png(diff);
    ASSERT_EQ(marks.rgb.size(), PIXELS * 3);
    EXPECT_EQ(count_red(marks), 4u);
    for (size_t pixel : changed) EXPECT_EQ(marks.rgb[pixel * 3 + 1], 0x00) << "pixel " << pixel << " marked";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExpectPicture,
    ::testing::Values(expect_case{"monochrome_in_greys", "picture", "gb", greys_of, "by shade index"},
                      expect_case{"colour_widened", "demo", "gbc", widened, "by the top five bits of each channel"}),
    [](const auto& info) { return std::string(info.param.name); });

// --expect-exact takes the widened colours as different wherever the low
// three bits were filled in.
TEST(ExpectPicture, ExactComparesBytes) {
    scratch_folder dir;
    std::string image = cartridge("demo", "gbc");
    rgb_picture frame = screenshot(dir, image, "30");
    rgb_picture reference = widened(frame);
    size_t differing = 0;
    for (size_t i = 0; i < PIXELS; ++i)
        differing += !std::equal(&frame.rgb[i * 3], &frame.rgb[i * 3 + 3], &reference.rgb[i * 3]);
    ASSERT_GT(differing, 0u);
    write(dir.path("reference.png"), reference);
    process_result exact = run({"--frames", "30", "--expect", dir.path("reference.png"), "--expect-exact", image});
    EXPECT_EQ(exact.status, 1);
    EXPECT_NE(exact.err.find(std::to_string(differing) + " pixels differ from"), std::string::npos) << exact.err;
    EXPECT_NE(exact.err.find("(compared exactly)"), std::string::npos) << exact.err;
    write(dir.path("same.png"), frame);
    EXPECT_EQ(run({"--frames", "30", "--expect", dir.path("same.png"), "--expect-exact", image}).status, 0);
}

TEST(ExpectPicture, AReferenceOfAnotherSizeFails) {
    scratch_folder dir;
    rgb_picture small;
    small.width = 80;
    small.height = 72;
    small.rgb.assign(80 * 72 * 3, 0xFF);
    write(dir.path("small.png"), small);
    process_result result = run({"--frames", "5", "--expect", dir.path("small.png"), cartridge("picture")});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("is 80x72, not 160x144"), std::string::npos) << result.err;
}

TEST(ExpectPicture, AnUnreadableReferenceIsABadArgument) {
    scratch_folder dir;
    std::string not_png = dir.put("reference.png", {'n', 'o', 't'});
    for (const std::string& path : {not_png, dir.path("missing.png")}) {
        process_result result = run({"--frames", "5", "--expect", path, cartridge("picture")});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("cannot read the reference '" + path + "'"), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find("ROM type"), std::string::npos) << "refused before the cartridge runs";
    }
}

// acid2 at its breakpoint against its own reference with a few pixels
// changed: exactly those differ, the count says so and the diff marks them,
// so every other pixel of the face matches (rom.acid2.* check the
// references as published).
struct acid2_case {
    const char* name;
    const char* image;
    const char* reference;
    const char* compared;
};

void PrintTo(const acid2_case& c, std::ostream* os) { *os << c.name; }

class Acid2Expect : public ::testing::TestWithParam<acid2_case> {};

TEST_P(Acid2Expect, OnlyTheChangedPixelsDiffer) {
    PUBLIC_ROM_OR_SKIP(rom, std::string(GetParam().image));
    PUBLIC_ROM_OR_SKIP(published, std::string(GetParam().reference));
    scratch_folder dir;
    rgb_picture reference = read_png(published);
    ASSERT_EQ(reference.rgb.size(), PIXELS * 3);
    const size_t changed[] = {0, 80 * 160 + 80, PIXELS - 1};
    for (size_t pixel : changed)
        for (int c = 0; c < 3; ++c) reference.rgb[pixel * 3 + c] ^= 0xFF;
    write(dir.path("changed.png"), reference);
    std::string diff = dir.path("diff.png");
    process_result result =
        run({"--frames", "600", "--until-breakpoint", "--expect", dir.path("changed.png"), "--diff", diff, rom});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("3 pixels differ from '" + dir.path("changed.png") + "' (compared " +
                              GetParam().compared + ")\n"),
              std::string::npos)
        << result.err;
    rgb_picture marks = read_png(diff);
    EXPECT_EQ(count_red(marks), 3u);
    for (size_t pixel : changed) EXPECT_EQ(marks.rgb[pixel * 3 + 1], 0x00) << "pixel " << pixel << " marked";
}

// The references are read as their tool wrote them: the monochrome one in
// the four greys, each shade present; the colour one with every channel a
// 5-bit value widened as (c << 3) | (c >> 2), which the five-bit comparison
// takes as velkarn's c << 3.
TEST(Acid2References, ReadAsTheirToolWroteThem) {
    PUBLIC_ROM_OR_SKIP(dmg, "acid2/dmg-acid2-reference.png");
    PUBLIC_ROM_OR_SKIP(cgb, "acid2/cgb-acid2-reference.png");
    rgb_picture grey = read_png(dmg);
    ASSERT_EQ(grey.rgb.size(), PIXELS * 3);
    std::set<unsigned> shades;
    for (size_t i = 0; i < grey.rgb.size(); i += 3) {
        uint8_t level = grey.rgb[i];
        EXPECT_TRUE(level == 0xFF || level == 0xAA || level == 0x55 || level == 0x00) << int(level);
        shades.insert(picture_shade_index(&grey.rgb[i]));
    }
    EXPECT_EQ(shades.size(), 4u);
    rgb_picture colour = read_png(cgb);
    ASSERT_EQ(colour.rgb.size(), PIXELS * 3);
    for (uint8_t channel : colour.rgb) ASSERT_EQ(channel & 7, channel >> 5) << int(channel);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Acid2Expect,
    ::testing::Values(acid2_case{"dmg", "acid2/dmg-acid2.gb", "acid2/dmg-acid2-reference.png", "by shade index"},
                      acid2_case{"cgb", "acid2/cgb-acid2.gbc", "acid2/cgb-acid2-reference.png",
                                 "by the top five bits of each channel"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
