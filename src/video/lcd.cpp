// LCD timing.  The LCD has no clock of its own: the scanline loop begins
// each line (lcd_line_begin) and runs the CPU to the line's boundaries one
// after another, and at each the LCD makes the change due there.  Times
// below are LCD cycles from the line's start; the CPU's are these shifted
// left by speed_shift.
//
// Lines 0-143: mode 2 (OAM scan) for 80 cycles, mode 3 (drawing) for 172
// plus the line's penalties (render_mode3_extra), mode 0 (horizontal blank)
// to the end of the 456.  The line is drawn whole as mode 3 ends, from the
// registers and memory as they stand then.  Lines 144-153 are mode 1 from
// start to end; VBlank is requested as line 144 begins.  LY changes 4 cycles
// before a line begins (the OAM scan starts there), during which the LY=LYC
// flag reads 0; on line 153 LY reads 0 after the line's first M-cycle, and
// LYC 0 matches there.
//
// STAT interrupts come from one line, the OR of the enabled sources (mode 0,
// 1, 2 and LY = LYC), and LCD STAT is requested only when it rises: a source
// that becomes true while another holds the line requests nothing.  On the
// monochrome console the mode-2 source also counts at the start of line 144.
//
// LCDC bit 7 clear stops the LCD at once: LY reads 0, the mode 0, the screen
// goes blank, and only the kept LY=LYC flag holds the STAT line.  Set again,
// line 0 of a fresh frame starts at that very cycle: its first 80 cycles
// read mode 0 (no OAM scan), it runs 2 cycles later than the lines after it,
// and its frame is not shown.
#include "video/lcd.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "cpu/cpu_sleep.h"
#include "memory/oam_dma.h"
#include "memory/plain_schedule.h"
#include "memory/rom.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"
#include "video/render.h"

uint8_t ly_counter;
uint32_t lcd_last_mode;
uint8_t lcd_off;
uint8_t lcd_skip_frame;
uint8_t window_line_counter;
uint8_t window_y_reached;
uint8_t lcd_stat_line;
uint8_t lcd_first_line;
uint32_t lcd_line_origin;
uint16_t lcd_mode0_at;
uint8_t lcd_next_boundary;
uint16_t lcd_boundary_cycles[4];
uint32_t lcd_frame_cycles;
uint8_t lcd_quiet_lines_ahead;

namespace {

// STAT bits.
constexpr uint8_t STAT_MODE = 0x03;
constexpr uint8_t STAT_COINCIDENCE = 0x04;
constexpr uint8_t STAT_MODE0_SOURCE = 0x08;
constexpr uint8_t STAT_MODE1_SOURCE = 0x10;
constexpr uint8_t STAT_MODE2_SOURCE = 0x20;
constexpr uint8_t STAT_LYC_SOURCE = 0x40;

constexpr uint8_t LCDC_DISPLAY_ON = 0x80;
constexpr uint8_t FIRST_VBLANK_LINE = 144;
constexpr uint8_t LAST_LINE = 153;

// The line's times, in LCD cycles from its start.
constexpr int32_t LINE_CYCLES = LCD_LINE_CYCLES;
constexpr int32_t OAM_SCAN_CYCLES = 80;
constexpr int32_t DRAWING_CYCLES = 172;
constexpr int32_t LY_AHEAD = 4;  // LY and the OAM scan (VRAM's lock) come this long before mode 2 (3) shows
constexpr int32_t LINE_153_LY_ZERO = 4;   // line 153 reads LY 0 from here on
constexpr int32_t FIRST_LINE_LATE = 2;    // line 0 after switching on runs late by this
constexpr int32_t OAM_SCAN_START = -LY_AHEAD;  // the OAM scan reads its first row from here
// A read sees the LCD as it stands at the end of the M-cycle of the access,
// which cycle_counter gives the start of; a write, as it stands at its start.
constexpr int32_t READ_SAMPLE = 3;

// Mode 3's start, in LCD cycles from the line's start.
inline int32_t drawing_start() { return OAM_SCAN_CYCLES + (lcd_first_line ? FIRST_LINE_LATE : 0); }

inline bool stat_has(uint8_t bits) { return (io_regs[IO_STAT] & bits) != 0; }

inline void set_mode(uint32_t mode, uint8_t shown) {
    lcd_last_mode = mode;
    io_regs[IO_STAT] = static_cast<uint8_t>((io_regs[IO_STAT] & ~STAT_MODE) | shown);
}

inline void set_coincidence(bool match) {
    if (match) io_regs[IO_STAT] |= STAT_COINCIDENCE;
    else io_regs[IO_STAT] &= static_cast<uint8_t>(~STAT_COINCIDENCE);
}

// The OR of the enabled sources.  Off, only the kept LY=LYC flag counts.
// Each mode's own source bit, looked up rather than branched on: this is
// worked out at every boundary of every line.
inline bool stat_line_level() {
    static constexpr uint8_t MODE_SOURCE[4] = {STAT_MODE0_SOURCE, STAT_MODE1_SOURCE, STAT_MODE2_SOURCE, 0};
    uint8_t stat = io_regs[IO_STAT];
    bool level = (stat & STAT_LYC_SOURCE) && (stat & STAT_COINCIDENCE);
    if (lcd_off) return level;
    return level || (stat & MODE_SOURCE[lcd_last_mode & 3]);
}

// The line takes its new level, and LCD STAT is requested as it rises
// (the request waits in IF for the CPU, at a boundary as after a register
// write).  `also` is a source true for this moment only.  A few host
// instructions, made several times a line: always written in place.
[[gnu::always_inline]] inline void stat_line_update(bool also = false) {
    bool level = stat_line_level() || also;
    bool rose = level && !lcd_stat_line;
    lcd_stat_line = level;
    if (rose) request_interrupt(INT_STAT);
}

// OAM as a running OAM DMA copy has left it by now, before the LCD reads it;
// most lines have no copy running and need no call.
inline void oam_catch_up() {
    if (oam_dma_copied < sizeof oam) oam_dma_catch_up();
}

// A new frame: the window starts again from its first row and its Y
// condition is false; the frame after a restart, which was not shown, is
// over.
void begin_frame() {
    picture_lines_drawn = 0;
    ly_counter = 0;
    window_line_counter = 0;
    window_y_reached = 0;
    lcd_skip_frame = 0;
}

// A visible line's condition for the window: met from the line LY equals WY
// on, for the rest of the frame.
inline void window_y_check() {
    if (ly_counter == io_regs[IO_WY]) window_y_reached = 1;
}

// A visible line's condition for the window and the length of its drawing,
// both settled as the line begins (the first line after the LCD is switched
// on runs FIRST_LINE_LATE later still).
void plan_visible_line() {
    window_y_check();
    oam_catch_up();
    lcd_mode0_at = static_cast<uint16_t>(OAM_SCAN_CYCLES + DRAWING_CYCLES + render_mode3_extra());
}

// LCD cycles into the line at the start of the access's M-cycle, and where
// a read samples the LCD.
inline int32_t access_time() {
    auto since = static_cast<int32_t>(cpu_regs.cycle_counter - lcd_line_origin);
    return since >> speed_shift;
}
inline int32_t sample_time() { return access_time() + READ_SAMPLE; }

// What LY, the mode bits and the LY=LYC flag read at LCD cycle t of the
// line in progress (the LCD on).
struct lcd_view {
    uint8_t ly;
    uint8_t mode;
    bool coincidence;
};

lcd_view view_at(int32_t t) {
    unsigned line = ly_counter;
    bool vblank = line >= FIRST_VBLANK_LINE;
    if (t >= LINE_CYCLES) {  // a read made just past the line's end
        unsigned next = line == LAST_LINE ? 0 : line + 1;
        uint8_t mode = (next >= FIRST_VBLANK_LINE) ? 1 : 2;
        return {static_cast<uint8_t>(next), mode, next == io_regs[IO_LYC]};
    }
    uint8_t mode;
    if (vblank) mode = 1;
    else if (t < drawing_start()) mode = lcd_first_line ? 0 : 2;
    else if (t < lcd_mode0_at) mode = 3;
    else mode = 0;
    if (t >= LINE_CYCLES - LY_AHEAD && line != LAST_LINE) return {static_cast<uint8_t>(line + 1), mode, false};
    uint8_t ly = (line == LAST_LINE && t >= LINE_153_LY_ZERO) ? 0 : static_cast<uint8_t>(line);
    return {ly, mode, ly == io_regs[IO_LYC]};
}

// The line's boundaries: a visible line's one stop before its end is mode
// 0's start, where mode 3's start is made too (lcd_boundary_event), the
// second boundary lying at the same cycle for a line whose mode 3 a write
// began (lcd_catch_up); on lines of the vertical blank LY turns 0 on line
// 153 and the moment source of line 144 ends, both 4 cycles in, and nothing
// else happens before the line's end; an LCD that is off changes nothing
// before the line's end either.  A boundary at which nothing changes is
// placed at cycle 0, where the scanline loop passes it without stopping the
// CPU.  The plain schedule stops at every one where it lies: mode 3's start
// apart from mode 0's, and the moment 4 cycles into every line of the
// vertical blank.
inline void plan_stops(uint16_t before_end) {
    uint16_t* at = lcd_boundary_cycles;
    at[0] = at[1] = before_end;
    at[2] = at[3] = LINE_CYCLES;
}

void plan_boundaries() {
    if (lcd_off) {
        plan_stops(0);
    } else if (ly_counter >= FIRST_VBLANK_LINE) {
        bool moment = ly_counter == FIRST_VBLANK_LINE || ly_counter == LAST_LINE || plain_schedule;
        plan_stops(moment ? LINE_153_LY_ZERO : 0);
    } else {
        plan_stops(lcd_mode0_at);
        if (plain_schedule) lcd_boundary_cycles[0] = static_cast<uint16_t>(drawing_start());
    }
}

// Mode 0 begins: the line is drawn as the registers stand now, and the
// window's line counter counts it if the window was drawn on it.  An
// HBlank VRAM DMA copy then takes its block (lcd_boundary_event).
void end_drawing() {
    if (!lcd_skip_frame) {
        oam_catch_up();
        render_line_dmg();
    }
    set_mode(0, 0);
    stat_line_update();
}

// Mode 3 begins.  It has no STAT source, so the STAT line can only fall
// here, which nothing sees until something looks at the line: the next
// boundary, or a write to STAT or LYC (switched off, the LCD's line holds
// only the LY=LYC flag).  So the CPU does not stop for it: it is made at
// the start of mode 0, just before that boundary's own change, or before
// such a write made after mode 3 has begun (lcd_catch_up).
void begin_drawing() {
    set_mode(3, 3);
    stat_line_update();
    lcd_next_boundary = 1;
}

}  // namespace

int lcd_reset() {
    lcd_clear_state();
    io_regs[IO_LCDC] = 0x91;
    io_regs[IO_LY] = 0;
    return 1;
}

// A line begins: the LY change of 4 cycles before (LY=LYC false meanwhile,
// which can only lower the STAT line), then the new mode and the LY=LYC
// comparison.  Line 153 showed LY 0 already, so line 0 keeps its flag.
void lcd_line_begin() {
    lcd_quiet_lines_ahead = 0;
    render_cut_forget();
    lcd_line_origin = 0;
    lcd_next_boundary = 0;
    lcd_first_line = 0;
    bool ly_kept = ly_counter == LAST_LINE;
    if (++ly_counter > LAST_LINE) begin_frame();
    if (lcd_off) {
        plan_boundaries();
        return;
    }
    if (!ly_kept) {
        set_coincidence(false);
        stat_line_update();
    }
    io_regs[IO_LY] = ly_counter;
    bool mode2_at_vblank = false;
    if (ly_counter < FIRST_VBLANK_LINE) {
        plan_visible_line();
        set_mode(2, 2);
    } else {
        if (ly_counter == FIRST_VBLANK_LINE) {
            request_interrupt(INT_VBLANK);
            mode2_at_vblank = !cart_colour_mode() && stat_has(STAT_MODE2_SOURCE);
        }
        set_mode(1, 1);
    }
    set_coincidence(ly_counter == io_regs[IO_LYC]);
    stat_line_update(mode2_at_vblank);
    plan_boundaries();
}

void lcd_catch_up() {
    if (lcd_next_boundary == 0 && !lcd_off && ly_counter < FIRST_VBLANK_LINE && access_time() >= drawing_start())
        begin_drawing();
}

// A visible line's one stop before its end is mode 0's start, which makes
// mode 3's first unless a write has made it already (or, in the plain
// schedule, the stop at mode 3's own start).
void lcd_boundary_event() {
    unsigned index = lcd_next_boundary;
    lcd_next_boundary = static_cast<uint8_t>(index + 1);
    if (lcd_off) return;
    if (ly_counter < FIRST_VBLANK_LINE) {
        if (index == 0) {
            begin_drawing();
            if (plain_schedule) [[unlikely]]
                return;
        }
        end_drawing();
        vram_dma_hblank();
        lcd_next_boundary = 2;
    } else if (index == 0) {
        // The moment source of line 144 is over; line 153 compares LY 0.
        if (ly_counter == LAST_LINE) {
            io_regs[IO_LY] = 0;
            set_coincidence(io_regs[IO_LYC] == 0);
        }
        stat_line_update();
    }
}

// The STAT line through a visible line: the mode-0 level as it begins (the
// mode of the line before, LY=LYC false for the moment of the LY change),
// then modes 2, 3 and 0, with LY=LYC for the line; in the vertical blank,
// mode 1 throughout.  With no mode-0 or mode-2 source and LY not matching
// LYC (or its source off) a visible line keeps the line low from its
// start; a line of the vertical blank whose LY does not match holds it at
// the mode-1 source, which rises only when the line was low before.  Line
// 0's LY=LYC flag, kept from line 153, and line 144's requests and moment
// leave those lines to the boundaries.
bool lcd_next_line_quiet() {
    if (plain_schedule || lcd_off) return false;
    unsigned next = ly_counter + 1u;
    uint8_t stat = io_regs[IO_STAT];
    if ((stat & STAT_LYC_SOURCE) && next == io_regs[IO_LYC]) return false;
    if (next - 1 < FIRST_VBLANK_LINE - 1)
        return lcd_last_mode == 0 && !(stat & (STAT_MODE0_SOURCE | STAT_MODE2_SOURCE));
    return next - (FIRST_VBLANK_LINE + 1) < LAST_LINE - (FIRST_VBLANK_LINE + 1) && lcd_last_mode == 1 &&
           (lcd_stat_line || !(stat & STAT_MODE1_SOURCE));
}

// A quiet line of the picture: scanned and drawn as at its start and mode
// 0's (the OAM scan and the drawing see OAM as an OAM DMA copy running has
// left it by then, the CPU's counter moved there for it).
inline void quiet_line_draw(uint32_t step) {
    plan_visible_line();
    if (lcd_skip_frame) return;
    if (oam_dma_running()) [[unlikely]] {
        cpu_regs.cycle_counter = cpu_wait_end(uint32_t{lcd_mode0_at} << speed_shift, step);
        oam_dma_catch_up();
    }
    render_line_dmg();
}

// STAT takes the mode and LY=LYC flag the line ends with at once, as
// nothing reads it in between (the renderers do not).  An HBlank VRAM DMA
// copy takes no block here: a halted CPU holds it, and a CPU that runs a
// jump to itself does not wait so while one is set up (cpu_wait_step).
// The line's stops are left as they were: with none left before its end
// nothing looks at them, and the next line plans its own.
void lcd_quiet_line_run(uint32_t step) {
    render_cut_forget();
    lcd_line_origin = 0;
    lcd_first_line = 0;
    lcd_next_boundary = 2;
    uint8_t line = ++ly_counter;
    io_regs[IO_LY] = line;
    uint8_t stat = static_cast<uint8_t>(io_regs[IO_STAT] & ~(STAT_MODE | STAT_COINCIDENCE));
    if (line == io_regs[IO_LYC]) stat |= STAT_COINCIDENCE;
    if (line < FIRST_VBLANK_LINE) {
        io_regs[IO_STAT] = stat;
        lcd_last_mode = 0;
        lcd_stat_line = 0;
        quiet_line_draw(step);
    } else {
        stat |= 1;
        io_regs[IO_STAT] = stat;
        lcd_last_mode = 1;
        lcd_stat_line = (stat & STAT_MODE1_SOURCE) != 0;
    }
}

// A quiet line ends as the one before it did, at the same point of the
// CPU's wait: its mode, STAT line and stops are the same, and so are the
// cut kept for the drawing (none).  The lines that follow it alike end
// before line 144 or 153, neither of which is quiet, and before the line
// LYC names when its source counts.
void lcd_quiet_lines_plan() {
    unsigned line = ly_counter;
    unsigned last = line < FIRST_VBLANK_LINE ? FIRST_VBLANK_LINE - 1 : LAST_LINE - 1;
    unsigned lyc = io_regs[IO_LYC];
    if ((io_regs[IO_STAT] & STAT_LYC_SOURCE) && lyc > line && lyc <= last) last = lyc - 1;
    lcd_quiet_lines_ahead = static_cast<uint8_t>(last - line);
}

namespace {

// LY and the LY=LYC flag move on to the next line; true when it is a line
// of the picture.
inline bool quiet_line_move_on() {
    uint8_t line = ++ly_counter;
    io_regs[IO_LY] = line;
    bool match = line == io_regs[IO_LYC];
    if (match || (io_regs[IO_STAT] & STAT_COINCIDENCE)) set_coincidence(match);
    return line < FIRST_VBLANK_LINE;
}

}  // namespace

void lcd_quiet_line_again() {
    if (!quiet_line_move_on()) return;
    plan_visible_line();
    if (!lcd_skip_frame) render_line_dmg();
}

void lcd_quiet_line_unwatched() {
    if (!quiet_line_move_on()) return;
    window_y_check();
    if (!lcd_skip_frame) render_line_dmg();
}

void lcd_quiet_lines_watched() {
    if (ly_counter < FIRST_VBLANK_LINE) plan_visible_line();
}

// The line's LCD cycles: its CPU cycles at the speed it ends in (a line in
// which the LCD was switched on runs longer, from its start to the new
// line's end).  Every line counts at least 456, so a frame holds at most
// 154 lines.
bool lcd_line_ended(uint32_t line_cycles) {
    lcd_frame_cycles += line_cycles >> speed_shift;
    if (ly_counter != LCD_LAST_VISIBLE_LINE && lcd_frame_cycles < LCD_FRAME_CYCLES) return false;
    lcd_frame_cycles = 0;
    if (picture_lines_drawn == SCREEN_HEIGHT && ly_counter == LCD_LAST_VISIBLE_LINE) ++picture_wholes;
    return true;
}

uint8_t lcd_stat_read() {
    uint8_t stat = static_cast<uint8_t>(io_regs[IO_STAT] | 0x80);
    if (lcd_off) return static_cast<uint8_t>(stat & ~STAT_MODE);
    lcd_view view = view_at(sample_time());
    return static_cast<uint8_t>((stat & ~(STAT_MODE | STAT_COINCIDENCE)) | view.mode |
                                (view.coincidence ? STAT_COINCIDENCE : 0));
}

// A write lands on the line's drawing from a little before mode 3 shows
// (the LCD reads the first tile's registers then) until the line is drawn;
// one made after mode 3 ended, by an instruction that crossed the boundary,
// counts for none of its pixels.  Colour mode draws its lines whole.
void lcd_picture_written(uint8_t reg, uint8_t before) {
    if (lcd_off || lcd_skip_frame || ly_counter >= FIRST_VBLANK_LINE || lcd_next_boundary >= 2 || cart_colour_mode())
        return;
    int32_t at = access_time() - (OAM_SCAN_CYCLES + (lcd_first_line ? FIRST_LINE_LATE : 0));
    if (at >= -LY_AHEAD) render_cut_write(reg, before, at);
}

uint8_t lcd_ly_read() { return lcd_off ? 0 : view_at(sample_time()).ly; }

// LYC is compared at once (not while the LCD is off, which keeps the flag).
void lcd_stat_changed() {
    lcd_quiet_lines_ahead = 0;
    if (!lcd_off) set_coincidence(view_at(sample_time()).coincidence);
    stat_line_update();
}

void lcd_control_written(uint8_t before) {
    bool on = io_regs[IO_LCDC] & LCDC_DISPLAY_ON;
    if (on == ((before & LCDC_DISPLAY_ON) != 0)) return;
    lcd_quiet_lines_ahead = 0;
    render_cut_forget();  // the line is not drawn: stopped, or a new line 0
    if (!on) {
        lcd_off = 1;
        lcd_skip_frame = 0;
        io_regs[IO_LY] = 0;
        // Mode 0, whichever mode the line was in (mode 3 perhaps not made
        // yet: the scanline makes it only as mode 0 begins).
        set_mode(0, 0);
        render_blank_frame();
        stat_line_update();
        plan_boundaries();
        return;
    }
    // Line 0 from this cycle on; the scanline loop takes its boundaries from
    // here, so the line it runs lasts until this one's end.  Its mode 0 may
    // come before the end of the line the LCD was off for, which the CPU's
    // slice runs to: the slice ends here.
    cpu_end_slice();
    lcd_off = 0;
    begin_frame();
    lcd_skip_frame = 1;
    lcd_first_line = 1;
    lcd_line_origin = cpu_regs.cycle_counter;
    lcd_next_boundary = 0;
    io_regs[IO_LY] = 0;
    plan_visible_line();
    lcd_mode0_at = static_cast<uint16_t>(lcd_mode0_at + FIRST_LINE_LATE);
    set_mode(3, 0);
    set_coincidence(io_regs[IO_LYC] == 0);
    stat_line_update();
    plan_boundaries();
}

// The OAM scan holds OAM from the LY change before a visible line, and
// drawing until mode 0; line 0 after switching on has no scan.
bool lcd_oam_locked() {
    if (lcd_off) return false;
    int32_t t = sample_time();
    unsigned line = ly_counter;
    if (t >= LINE_CYCLES - LY_AHEAD) return line < FIRST_VBLANK_LINE - 1 || line == LAST_LINE;
    if (line >= FIRST_VBLANK_LINE) return false;
    if (lcd_first_line && t < OAM_SCAN_CYCLES + FIRST_LINE_LATE) return false;
    return t < lcd_mode0_at;
}

// Drawing holds VRAM from 4 cycles before mode 3 shows in STAT (on line 0
// after switching on, from when it shows) until mode 0.
bool lcd_vram_locked() {
    if (lcd_off || ly_counter >= FIRST_VBLANK_LINE) return false;
    int32_t t = sample_time();
    int32_t from = lcd_first_line ? OAM_SCAN_CYCLES + FIRST_LINE_LATE : OAM_SCAN_CYCLES - LY_AHEAD;
    return t >= from && t < lcd_mode0_at;
}

// Writes are locked for a shorter time than reads: OAM from the line's start
// to mode 3 (but for the M-cycle before it) and through mode 3, VRAM through
// mode 3 only.  On line 0 after switching on, which runs late, mode 3 locks
// writes for as long as on the other lines.
inline int32_t drawing_end_for_writes() { return lcd_mode0_at - (lcd_first_line ? FIRST_LINE_LATE : 0); }

bool lcd_oam_write_locked() {
    if (lcd_off) return false;
    int32_t t = access_time();
    unsigned line = ly_counter;
    if (t >= LINE_CYCLES)  // a write made just past the line's end: the next line's OAM scan
        return (line < FIRST_VBLANK_LINE - 1 || line == LAST_LINE) && t < LINE_CYCLES + OAM_SCAN_CYCLES - LY_AHEAD;
    if (line >= FIRST_VBLANK_LINE) return false;
    if (t >= OAM_SCAN_CYCLES) return t < drawing_end_for_writes();
    return !lcd_first_line && t < OAM_SCAN_CYCLES - LY_AHEAD;
}

bool lcd_in_hblank() {
    if (lcd_off || ly_counter >= FIRST_VBLANK_LINE) return false;
    int32_t t = access_time();
    return t >= lcd_mode0_at && t < LINE_CYCLES;
}

bool lcd_vram_write_locked() {
    if (lcd_off || ly_counter >= FIRST_VBLANK_LINE) return false;
    int32_t t = access_time();
    return t >= OAM_SCAN_CYCLES && t < drawing_end_for_writes();
}

// The scan reads a row per M-cycle from OAM_SCAN_START, its first
// M-cycle, for the 80 cycles of mode 2.
int lcd_oam_scan_row(uint32_t cycle) {
    if (lcd_off) return -1;
    int32_t t = static_cast<int32_t>(cycle - lcd_line_origin) >> speed_shift;
    unsigned line = ly_counter;
    bool first_line = lcd_first_line;
    if (t >= LINE_CYCLES) {
        t -= LINE_CYCLES;
        line = line == LAST_LINE ? 0 : line + 1;
        first_line = false;
    }
    if (line >= FIRST_VBLANK_LINE || first_line) return -1;
    t -= OAM_SCAN_START;
    if (t < 0 || t >= OAM_SCAN_CYCLES) return -1;
    return t / 4;
}

void lcd_state_loaded() {
    ly_counter = static_cast<uint8_t>(ly_counter % (LAST_LINE + 1));
    lcd_next_boundary = std::min<uint8_t>(lcd_next_boundary, 3);
    lcd_mode0_at = static_cast<uint16_t>(std::clamp<int32_t>(lcd_mode0_at, OAM_SCAN_CYCLES + DRAWING_CYCLES, LINE_CYCLES - 1));
    lcd_line_origin = std::min<uint32_t>(lcd_line_origin, LINE_CYCLES << 1);
    lcd_frame_cycles = std::min(lcd_frame_cycles, LCD_FRAME_CYCLES);
    lcd_quiet_lines_ahead = 0;
    plan_boundaries();
}

void lcd_clear_state() {
    // The first line after reset is line 0: the LCD stands in line 153 just
    // after its first M-cycle (LY 0, mode 1), where the start-up program
    // leaves it.
    ly_counter = LAST_LINE;
    lcd_last_mode = 0;
    lcd_off = lcd_skip_frame = 0;
    window_line_counter = 0;
    window_y_reached = 0;
    lcd_stat_line = 0;
    lcd_first_line = 0;
    lcd_line_origin = static_cast<uint32_t>(-LINE_153_LY_ZERO);
    lcd_mode0_at = OAM_SCAN_CYCLES + DRAWING_CYCLES;
    lcd_next_boundary = 3;
    lcd_frame_cycles = 0;
    lcd_quiet_lines_ahead = 0;
    plan_boundaries();
}
