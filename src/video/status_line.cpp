// The status line's font and drawing.  The font is this program's own: 5 x 7
// dots per character, as plain as a handheld's screen needs, covering only
// capital letters, digits, the space and the multiplication sign.
#include "video/status_line.h"

#include "video/palette.h"

namespace {

// Draws a short text into the band below the picture by enlarging the dots of a built-in font.
// status_line_draw blackens the band, then walks the text twice, once to count characters for
// centring and once to place them. Both walks go through next_code_point, so the count and the
// placement agree on what a character is. status_glyph finds the dots and draw_glyph writes them;
// nothing is kept between calls.
struct glyph {
    uint32_t code_point;
    const char* rows[STATUS_GLYPH_ROWS];
};

// The table is searched from the front, so its order is free. draw_glyph indexes the strings
// without checking their length, so each glyph needs 7 rows of 5 characters.
const glyph font[] = {
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {0xD7, {".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "....."}},  // ×
};

// The next code point of UTF-8 text (one- and two-byte sequences, which is
// all the status texts use); advances text past it.
uint32_t next_code_point(const char*& text) {
    // The cast comes before widening because char may be signed: 0xC3 would otherwise become
    // 0xFFFFFFC3.
    auto lead = static_cast<uint8_t>(*text++);
    // The second byte is only looked at here, so a lead byte without its continuation counts as
    // one character. At the end of the text that byte is the terminating zero, which is no
    // continuation, so text never moves past it. Each byte of a longer sequence comes back as a
    // character of its own.
    if ((lead & 0xE0) != 0xC0 || (static_cast<uint8_t>(*text) & 0xC0) != 0x80) return lead;
    // "×" is C3 97: 0x03 << 6 gives 0xC0, and 0x17 joined to it gives 0xD7, the font's last entry.
    return static_cast<uint32_t>(lead & 0x1F) << 6 | (static_cast<uint8_t>(*text++) & 0x3F);
}

uint16_t* pixel_at(uint8_t* pixels, uint16_t pitch, int x, int y) {
    // pitch counts bytes, so the row offset is added before the cast; x then counts 16-bit pixels.
    return reinterpret_cast<uint16_t*>(pixels + y * pitch) + x;
}

void draw_glyph(uint8_t* pixels, uint16_t pitch, const char* const* rows, int left, int top, uint16_t ink) {
    // The loops run over screen pixels and divide back to dots: pixel row 5 reads glyph row 2.
    // Unlit dots are not written, and nothing is clipped, so the caller must make sure the glyph
    // fits.
    for (int row = 0; row < STATUS_GLYPH_ROWS * STATUS_SCALE; ++row)
        for (int column = 0; column < STATUS_GLYPH_COLUMNS * STATUS_SCALE; ++column)
            if (rows[row / STATUS_SCALE][column / STATUS_SCALE] == '#')
                *pixel_at(pixels, pitch, left + column, top + row) = ink;
}

}  // namespace

const char* const* status_glyph(uint32_t code_point) {
    // g must be a reference: rows is an array inside the glyph, and a pointer into a copy would
    // dangle after the return.
    for (const glyph& g : font)
        if (g.code_point == code_point) return g.rows;
    return nullptr;
}

// pixels is the top left of the whole screen, not of the band, and text must end in a zero byte.
void status_line_draw(uint8_t* pixels, uint16_t pitch, const char* text) {
    uint16_t black = rgb_to_native(0, 0, 0), ink = rgb_to_native(255, 255, 255);
    for (int y = STATUS_TOP; y < STATUS_BOTTOM; ++y)
        for (int x = 0; x < SCREEN_MODE_WIDTH; ++x) *pixel_at(pixels, pitch, x, y) = black;
    // Counted in characters, not bytes. Those the font lacks count too, and keep their place as a
    // gap.
    int length = 0;
    for (const char* at = text; *at;) next_code_point(at), ++length;
    if (length == 0) return;
    // The last glyph has no gap after it: 3 characters take 3 * 12 - 2 = 34 pixels and start at
    // column 143.
    int width = length * STATUS_ADVANCE - STATUS_SCALE;
    // 27 characters would need 322 pixels, so they start at column 0 and the loop below draws the
    // first 26.
    int left = width < SCREEN_MODE_WIDTH ? (SCREEN_MODE_WIDTH - width) / 2 : 0;
    int top = STATUS_TOP + (STATUS_BOTTOM - STATUS_TOP - STATUS_GLYPH_ROWS * STATUS_SCALE) / 2;
    // A text too long for the screen is cut at its right edge.
    for (const char* at = text; *at && left + STATUS_ADVANCE - STATUS_SCALE <= SCREEN_MODE_WIDTH;
         left += STATUS_ADVANCE)
        if (const char* const* rows = status_glyph(next_code_point(at)))
            draw_glyph(pixels, pitch, rows, left, top, ink);
}
