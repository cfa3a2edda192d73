// LCD timing.  The LCD has no clock of its own: the scanline loop calls
// lcd_step at three fixed points of every line (cycles 0, 204 and 285), and
// each call makes the mode change due there.  A line here runs mode 0, 2, 3
// and the line counter advances when mode 0 begins; the first step of a line
// also draws the line just finished.  STAT sources request on their own, with
// no shared STAT line and no edge detection, so two sources met in one step
// make two requests (the second stays pending if the first is serviced).
// LCDC bit 7 clear stops the LCD as on the console: LY reads 0, the mode is
// 0, nothing is requested and the screen is blank; set again, the LCD starts
// a fresh frame at line 0 whose picture is not shown.
#include "video/lcd.h"

#include "cpu/cpu.h"
#include "memory/stores.h"
#include "video/render.h"

uint8_t ly_counter;
uint32_t lcd_last_mode;
uint8_t lcd_off;
uint8_t lcd_skip_frame;
uint8_t window_line_counter;

namespace {

constexpr uint16_t VBLANK_VECTOR = 0x0040;
constexpr uint16_t STAT_VECTOR = 0x0048;

// STAT bits.
constexpr uint8_t STAT_MODE = 0x03;
constexpr uint8_t STAT_COINCIDENCE = 0x04;
constexpr uint8_t STAT_MODE0_SOURCE = 0x08;
constexpr uint8_t STAT_MODE1_SOURCE = 0x10;
constexpr uint8_t STAT_MODE2_SOURCE = 0x20;
constexpr uint8_t STAT_LYC_SOURCE = 0x40;

constexpr uint8_t LCDC_DISPLAY_ON = 0x80;
constexpr uint8_t LAST_VISIBLE_LINE = 143;
constexpr uint8_t LINES_PER_FRAME = 154;

// A request may be serviced at once, and the service pushes PC through the
// bus, which can reach the registers themselves: every test below reads
// STAT afresh rather than keeping a copy across a request.
inline bool stat_has(uint8_t bits) { return (io_regs[IO_STAT] & bits) != 0; }
inline void request_stat() { request_interrupt(INT_STAT, STAT_VECTOR); }

// The new line's own checks: the mode-0 source, LY, and the coincidence
// flag, which follows LY = LYC whatever bit 6 says; bit 6 only decides
// whether the match requests LCD STAT.
void enter_line(bool mode0_source) {
    if (mode0_source && stat_has(STAT_MODE0_SOURCE)) request_stat();
    io_regs[IO_LY] = ly_counter;
    if (io_regs[IO_LYC] == ly_counter) {
        io_regs[IO_STAT] |= STAT_COINCIDENCE;
        if (stat_has(STAT_LYC_SOURCE)) request_stat();
    } else {
        io_regs[IO_STAT] &= static_cast<uint8_t>(~STAT_COINCIDENCE);
    }
}

// A new frame: the window starts again from its first row, and the frame
// after a restart, which was not shown, is over.
void begin_frame() {
    ly_counter = 0;
    window_line_counter = 0;
    lcd_skip_frame = 0;
}

// The line change made by the first step of a line: draw the finished line,
// count on, and return the mode this step sets.  The vertical blank shows as
// mode 1 only at the start of line 144; lines 152 and 153 begin with modes 2
// and 3, and none of these three takes the mode-0 source.
uint32_t change_line() {
    if (ly_counter <= LAST_VISIBLE_LINE && !lcd_skip_frame) render_line_dmg();
    ++ly_counter;
    uint32_t mode = 0;
    switch (ly_counter) {
    case 144:
        request_interrupt(INT_VBLANK, VBLANK_VECTOR);
        mode = 1;
        break;
    case 152: mode = 2; break;
    case 153: mode = 3; break;
    case LINES_PER_FRAME: begin_frame(); break;
    default: break;
    }
    enter_line(mode == 0);
    return mode;
}

// The mode's own sources, for a STAT with either of them enabled.
void mode_sources(uint32_t mode) {
    if (mode == 1 && stat_has(STAT_MODE1_SOURCE)) request_stat();
    if (mode == 2 && stat_has(STAT_MODE2_SOURCE)) request_stat();
}

// A step with the LCD stopped.  The screen goes blank at once.  The lines
// are still counted, so that the frame loop goes on presenting (blank)
// frames at its usual pace, but LY reads 0, the mode is 0 and nothing is
// requested.
void stopped_step(uint32_t mode) {
    if (!lcd_off) {
        lcd_off = 1;
        lcd_skip_frame = 0;
        render_blank_frame();
    }
    if (mode == 0 && ++ly_counter == LINES_PER_FRAME) ly_counter = 0;
    io_regs[IO_LY] = 0;
    io_regs[IO_STAT] &= static_cast<uint8_t>(~STAT_MODE);
}

// LCDC bit 7 set again: the line beginning now is line 0 of a fresh frame,
// which the console does not show, so the screen stays blank until the
// frame after it.
uint32_t restart() {
    begin_frame();
    lcd_off = 0;
    lcd_skip_frame = 1;
    enter_line(true);
    return 0;
}

}  // namespace

int lcd_reset() {
    lcd_clear_state();
    io_regs[IO_LCDC] = 0x91;
    io_regs[IO_LY] = 0;
    return 1;
}

// Only the very first step after lcd_reset meets lcd_last_mode 0 with mode 0
// (every line's third step leaves it at 3): that step neither draws nor
// counts, so the first line after start-up is line 0.  lcd_last_mode takes
// the step's mode before the sources request, which nothing can tell apart
// (only this file reads it), and keeps it over their calls.  A stopped LCD
// starts again only at the first step of a line.
void lcd_step(uint32_t mode) {
    if (!(io_regs[IO_LCDC] & LCDC_DISPLAY_ON) || (lcd_off && mode != 0)) {
        stopped_step(mode);
        return;
    }
    if (lcd_off) lcd_last_mode = restart();
    else lcd_last_mode = (mode == 0 && lcd_last_mode != 0) ? change_line() : mode;
    if (stat_has(STAT_MODE1_SOURCE | STAT_MODE2_SOURCE)) mode_sources(lcd_last_mode);
    io_regs[IO_STAT] = static_cast<uint8_t>((io_regs[IO_STAT] & ~STAT_MODE) | lcd_last_mode);
}

void lcd_clear_state() {
    ly_counter = 0;
    lcd_last_mode = 0;
    lcd_off = lcd_skip_frame = 0;
    window_line_counter = 0;
}
