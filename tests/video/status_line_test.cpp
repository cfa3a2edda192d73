// The status line's drawing into 16-bit screen memory: it blackens the whole
// border below the picture and nothing else, centres its text there, draws
// each dot of the font as a 2 x 2 block, has every character of the
// program's status texts, and keeps a text too long for the screen inside it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "video/palette.h"
#include "video/status_line.h"

namespace {

constexpr uint16_t UNTOUCHED = 0x5A5A;

struct screen {
    uint16_t pitch;
    std::vector<uint8_t> bytes;
    explicit screen(uint16_t pitch_bytes = 640) : pitch(pitch_bytes), bytes(240u * pitch_bytes) {
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) bytes[i] = 0x5A, bytes[i + 1] = 0x5A;
    }
    uint16_t at(int x, int y) const { return static_cast<uint16_t>(bytes[y * pitch + 2 * x] | bytes[y * pitch + 2 * x + 1] << 8); }
    void draw(const char* text) { status_line_draw(bytes.data(), pitch, text); }
};

// The lit pixels' bounding box.
struct box {
    int left = 1000, top = 1000, right = -1, bottom = -1;
    int lit = 0;
};

box lit_box(const screen& s, uint16_t ink) {
    box b;
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            if (s.at(x, y) == ink) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y);
                ++b.lit;
            }
    return b;
}

class StatusLine : public ::testing::Test {
protected:
    uint16_t black = 0, white = 0;
    void SetUp() override {
        screen_pixel_format = PIXEL_FORMAT_RGB565;
        black = rgb_to_native(0, 0, 0);
        white = rgb_to_native(255, 255, 255);
    }
};

TEST_F(StatusLine, BlackensTheBorderBelowThePictureAndNothingElse) {
    for (uint16_t pitch : {640, 704}) {
        screen s(pitch);
        s.draw("");
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                ASSERT_EQ(s.at(x, y), y >= 192 ? black : UNTOUCHED) << x << "," << y << " pitch " << pitch;
        for (size_t byte = 640; byte < pitch; ++byte)
            ASSERT_EQ(s.bytes[200u * pitch + byte], 0x5A) << "past the screen's width, pitch " << pitch;
    }
}

// Drawing a text over an older one leaves no trace of the older one.
TEST_F(StatusLine, ANewTextReplacesTheOldOne) {
    screen s;
    s.draw("STATE LOADED");
    s.draw("NO STATE");
    screen fresh;
    fresh.draw("NO STATE");
    EXPECT_EQ(s.bytes, fresh.bytes);
}

struct text_case {
    const char* text;
    int characters;
};

class StatusText : public StatusLine, public ::testing::WithParamInterface<text_case> {};

// Every text the program shows is drawn whole (each character has a glyph,
// "×" is one character), centred in the 48 rows below the picture, in white
// dots of 2 x 2 pixels.
TEST_P(StatusText, IsDrawnWholeAndCentredInTheBorder) {
    const char* text = GetParam().text;
    screen s;
    s.draw(text);
    box b = lit_box(s, white);
    ASSERT_GT(b.lit, 0);
    EXPECT_GE(b.top, 192);
    EXPECT_LE(b.bottom, 239);
    EXPECT_LE(std::abs((b.top - 192) - (239 - b.bottom)), 1) << "centred vertically";
    EXPECT_LE(std::abs(b.left - (319 - b.right)), 1) << "centred across";
    int width = GetParam().characters * STATUS_ADVANCE - STATUS_SCALE;
    EXPECT_LE(b.right - b.left + 1, width);
    EXPECT_GE(b.right - b.left + 1, width - 2 * STATUS_ADVANCE) << "no character left out";
    for (int y = b.top; y <= b.bottom; y += 2)
        for (int x = b.left; x <= b.right; x += 2) {
            uint16_t dot = s.at(x, y);
            ASSERT_TRUE(dot == white || dot == black) << x << "," << y;
            EXPECT_EQ(s.at(x + 1, y), dot) << x << "," << y;
            EXPECT_EQ(s.at(x, y + 1), dot) << x << "," << y;
            EXPECT_EQ(s.at(x + 1, y + 1), dot) << x << "," << y;
        }
    for (const char* at = text; *at; ++at)
        if (*at != ' ' && (static_cast<uint8_t>(*at) & 0xC0) != 0x80 && static_cast<uint8_t>(*at) < 0x80) {
            EXPECT_NE(status_glyph(static_cast<uint8_t>(*at)), nullptr) << *at;
        }
}

INSTANTIATE_TEST_SUITE_P(Texts, StatusText,
                         ::testing::Values(text_case{"PAUSED", 6}, text_case{"FAST ×8", 7},
                                           text_case{"STATE SAVED", 11}, text_case{"STATE LOADED", 12},
                                           text_case{"NO STATE", 8}),
                         [](const auto& info) { return "text_" + std::to_string(info.index); });

// The dots of the multiplication sign, as the font draws them at the text's
// place: the two-byte UTF-8 character is one glyph, not two blanks.
TEST_F(StatusLine, TheMultiplicationSignIsACross) {
    screen s;
    s.draw("×");
    const char* expected[] = {".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."};
    int left = (320 - (STATUS_ADVANCE - STATUS_SCALE)) / 2, top = 192 + (48 - 14) / 2;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            EXPECT_EQ(s.at(left + 2 * column, top + 2 * row), expected[row][column] == '#' ? white : black)
                << "dot " << column << "," << row;
}

TEST_F(StatusLine, EveryGlyphIsDifferent) {
    std::set<std::string> seen;
    unsigned count = 0;
    std::string characters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (char c : characters) {
        const char* const* rows = status_glyph(static_cast<uint8_t>(c));
        ASSERT_NE(rows, nullptr) << c;
        std::string dots;
        for (int row = 0; row < STATUS_GLYPH_ROWS; ++row) {
            ASSERT_EQ(std::string(rows[row]).size(), 5u) << c << " row " << row;
            dots += rows[row];
        }
        seen.insert(dots);
        ++count;
    }
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(status_glyph('a'), nullptr) << "only capital letters";
}

TEST_F(StatusLine, ATextTooLongForTheScreenStaysInsideIt) {
    screen s;
    std::string long_text(40, 'W');
    s.draw(long_text.c_str());
    box b = lit_box(s, white);
    EXPECT_GE(b.left, 0);
    EXPECT_LE(b.right, 319);
    EXPECT_GT(b.lit, 0);
}

}  // namespace
