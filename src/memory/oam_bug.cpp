// oam_bug: what a CPU access or a 16-bit step during the OAM scan does to
// OAM on the monochrome console.  The scan reads row r (bytes 8r to 8r+7,
// taken as four little-endian words) in its M-cycle r; the row read then is
// changed from the row before it:
//   - a write, or a step: word 0 becomes ((a ^ c) & (b ^ c)) ^ c, a being
//     word 0 itself, b and c words 0 and 2 of the row before; words 1-3
//     become the row before's;
//   - a read: the same with word 0 = b | (a & c);
//   - a read with a step in the same M-cycle, on rows 4-18: first word 0 of
//     the row before becomes (b & (a | c | d)) | (a & c & d), with a word 0
//     of the row two before, b and d words 0 and 2 of the row before and c
//     word 0 of the row read, and the row before is copied over the row read
//     and the row two before; the read's own change follows.
// Row 0 (sprites 0 and 1) has no row before and is never changed.
#include "memory/oam_bug.h"

#include <cstring>

#include "memory/stores.h"
#include "video/lcd.h"

namespace {

constexpr unsigned ROW_BYTES = 8;
constexpr int LAST_ROW = 19;

uint16_t word(int row, int index) {
    const uint8_t* at = &oam[row * ROW_BYTES + index * 2];
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

void set_word(int row, int index, uint16_t value) {
    uint8_t* at = &oam[row * ROW_BYTES + index * 2];
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void copy_row(int from, int to) { std::memcpy(&oam[to * ROW_BYTES], &oam[from * ROW_BYTES], ROW_BYTES); }

// Word 0 of row from a, b and c as above, words 1-3 from the row before.
template <typename Pattern>
void disturb(uint32_t cycle, Pattern pattern) {
    int row = lcd_oam_scan_row(cycle);
    if (row <= 0) return;
    uint16_t a = word(row, 0), b = word(row - 1, 0), c = word(row - 1, 2);
    copy_row(row - 1, row);
    set_word(row, 0, pattern(a, b, c));
    oam_changed();
}

}  // namespace

void oam_bug_write(uint32_t cycle) {
    disturb(cycle, [](uint16_t a, uint16_t b, uint16_t c) { return static_cast<uint16_t>(((a ^ c) & (b ^ c)) ^ c); });
}

void oam_bug_read(uint32_t cycle) {
    disturb(cycle, [](uint16_t a, uint16_t b, uint16_t c) { return static_cast<uint16_t>(b | (a & c)); });
}

void oam_bug_read_increment(uint32_t cycle) {
    int row = lcd_oam_scan_row(cycle);
    if (row < 4 || row >= LAST_ROW) return;
    uint16_t a = word(row - 2, 0), b = word(row - 1, 0), c = word(row, 0), d = word(row - 1, 2);
    set_word(row - 1, 0, static_cast<uint16_t>((b & (a | c | d)) | (a & c & d)));
    copy_row(row - 1, row);
    copy_row(row - 1, row - 2);
    oam_changed();
}
