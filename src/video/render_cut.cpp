// Lines cut by register writes during their drawing (mode 3), monochrome
// mode.  A line on which nothing the picture depends on is written while it
// is drawn is drawn whole as mode 3 ends (render_line_dmg's layers).  A
// write to LCDC, SCY, SCX, BGP, OBP0, OBP1 or WX made during mode 3 is kept
// here with the LCD cycle it lands on, and that line is drawn instead pixel
// by pixel, in one pass as its mode 3 ends, the way the console's LCD draws
// it: each register read at the cycle the LCD reads it.  The times are
// those the mid-line test pictures of the console measure (cycles from
// mode 3's start; a write lands 3 cycles before its M-cycle starts in the
// CPU's count, 4 later on line 0):
//
//   - The background fetcher takes a tile in three steps of 2 cycles: its
//     number from the tile map (LCDC bit 3 or 6, SCX's upper five bits,
//     SCY), then the two bytes of its row (LCDC bit 4 and SCY, read again
//     for each byte, so a change between them mixes two rows or two tiles).
//     Its pixels go into the FIFO once that is empty; the next fetch starts
//     a cycle before, and the FIFO sends one pixel a cycle to the screen.
//   - The first tile is fetched from cycle 3 while the tile before it, left
//     of the screen, leaves unseen (cycles 4-11); SCX mod 8, taken at cycle
//     1, drops as many of the first tile's pixels, one a cycle, so column 0
//     leaves at cycle 12 + SCX mod 8.
//   - A pixel takes its colour as it leaves: BGP or OBP0/OBP1 as they stand
//     then (written on that very cycle: the OR of old and new), LCDC bits 0
//     and 1 (background, sprites shown) as they stood a cycle before.
//   - The window starts when the pixel about to leave is column WX - 7 with
//     LCDC bit 5 set (and its Y condition met this frame): the FIFO is
//     emptied and the window's first tile fetched, 6 cycles; WX 0-6 meet it
//     before the first tile, the columns left of the screen dropped.  LCDC
//     bit 5 cleared while it is drawn ends it once the tile in the FIFO has
//     been sent: the background's tiles come again, whole.  Each start on a
//     line takes the window's next row; WX met again between two tiles puts
//     out one pixel of colour 0.
//   - A sprite whose left column is reached is fetched, the pixels waiting
//     meanwhile: for the first sprite in a tile the rest of the background
//     fetch in progress, then 6 cycles, as render_mode3_extra counts them.
//     LCDC bit 1 is read as it is met, bit 2 (the height) for each byte of
//     its row as that is fetched.  Sprites left of the screen are met while
//     the unseen tile leaves.  Which sprites the line has was settled by the
//     OAM scan.
// A cut line keeps nothing for the lines after it: it is drawn from VRAM,
// OAM and the kept writes alone.
#include <algorithm>
#include <bit>
#include <cstdint>

#include "memory/stores.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render_tiles.h"

namespace {

// A write kept for the line being drawn: the register (its io_regs index),
// the values before and after, and the cycle of mode 3 from which the LCD
// sees the new value.
struct cut_write {
    uint8_t reg;
    uint8_t before;
    uint8_t after;
    int16_t at;
};
// More than the M-cycles of the longest mode 3.
constexpr unsigned CUT_WRITES_MAX = 128;
cut_write cut_writes[CUT_WRITES_MAX];
unsigned cut_count;

// Where the write's M-cycle (its start `at` cycles into mode 3) lands.
constexpr int WRITE_LANDS = -3;
// Line 0 is drawn 4 cycles later behind the CPU's M-cycles than the others
// (the cartridges that time writes from the mode-2 interrupt make up for it).
constexpr int LINE_0_LATE = 4;

// The LCD's registers, 0xFF40-0xFF4B, as they stood when mode 3 began.
uint8_t drawing_began[12];

// The registers written during the drawing, a bit per 0xFF40 + n: the
// others read as they began.
unsigned cut_registers;

uint8_t reg_at(unsigned reg, int at) {
    uint8_t value = drawing_began[reg - IO_LCDC];
    if (!(cut_registers >> (reg - IO_LCDC) & 1)) return value;
    for (unsigned i = 0; i < cut_count; ++i)
        if (cut_writes[i].reg == reg && cut_writes[i].at <= at) value = cut_writes[i].after;
    return value;
}

// One register as the pixels leaving read it, at cycles that only grow:
// its value, the one before the last change and where that landed, and the
// next kept write of it (next_at: where that lands, past every cycle when
// there is none).
struct reg_timeline {
    uint8_t reg;
    uint8_t value;
    uint8_t previous;
    int changed;
    unsigned next;
    int next_at;
};

void timeline_seek(reg_timeline& t, unsigned from) {
    while (from < cut_count && cut_writes[from].reg != t.reg) ++from;
    t.next = from;
    t.next_at = from < cut_count ? cut_writes[from].at : INT32_MAX;
}

void timeline_start(reg_timeline& t, uint8_t reg) {
    t = {reg, drawing_began[reg - IO_LCDC], drawing_began[reg - IO_LCDC], INT32_MIN, 0, 0};
    timeline_seek(t, 0);
}

inline uint8_t timeline_at(reg_timeline& t, int at) {
    while (at >= t.next_at) {
        t.previous = t.value;
        t.value = cut_writes[t.next].after;
        t.changed = t.next_at;
        timeline_seek(t, t.next + 1);
    }
    return t.value;
}

// A palette written on the very cycle a pixel leaves gives that pixel the
// OR of the old value and the new.
inline uint8_t palette_at(reg_timeline& t, int at) {
    uint8_t value = timeline_at(t, at);
    return t.changed == at ? static_cast<uint8_t>(value | t.previous) : value;
}

// Cycles of mode 3 (from its start) of the first tile's fetch and of the
// moment its pixels enter the FIFO; where in a fetch (from its start) the
// map and the two row bytes are read, and how long it takes; where the
// next fetch starts after pixels enter the FIFO.
constexpr int FIRST_FETCH = 3;
constexpr int FIRST_PUSH = 12;
constexpr int READ_NUMBER = 1;
constexpr int READ_LOW = 3;
constexpr int READ_HIGH = 5;
constexpr int FETCH_CYCLES = 6;
constexpr int NEXT_FETCH = -1;
// A sprite's fetch: how long, and where in it the two bytes of its row are
// read; where sprites left of the screen begin to be met.
constexpr int SPRITE_FETCH_CYCLES = 6;
constexpr int SPRITE_READ_LOW = 3;
constexpr int SPRITE_READ_HIGH = 5;
constexpr int SPRITE_LEFT_MET = 4;
// LCDC bits 0 and 1 reach the pixels one cycle after the palettes.
constexpr int BG_ON_LATE = 1;
// Where a window left of the screen (WX 0) is met.
constexpr int WINDOW_LEFT_MET = 5;
// Where SCX's fine part is taken for the line.
constexpr int FINE_SCROLL_READ = 1;

struct line_sprite {
    uint8_t index;
    uint8_t x;  // OAM X
};

// The line as it is drawn.
struct line_draw {
    int at;          // cycles since mode 3 began
    int lx;          // the next screen column
    uint16_t fifo;   // the pixels waiting, decoded, the next in bits 1-0
    int waiting;     // how many
    int fetch_from;  // where the next fetch starts
    unsigned fetched;   // tiles fetched since the line or the window began
    bool in_window;
    int window_start;   // the window's screen column when it began
    unsigned window_starts;
    unsigned scx_fine;    // SCX mod 8 as the line began
    uint64_t tiles_seen;  // tiles that held up a sprite fetch
    uint8_t obj_colour[SCREEN_WIDTH];
    uint8_t obj_attributes[SCREEN_WIDTH];
    line_sprite sprites[SPRITES_PER_LINE];
    unsigned sprite_count;
    unsigned sprites_done;  // sprites[0..sprites_done) are fetched or passed
    bool late_start;        // the window starts after the next pixel
    bool held_left;         // sprites left of the screen held the line up
    // LCDC (a cycle late), BGP, OBP0 and OBP1 as the pixels leaving see them.
    reg_timeline shown_lcdc, bgp, obp[2];
};

inline uint8_t tile_byte(uint8_t number, uint8_t lcdc, unsigned row, unsigned plane) {
    tile_addressing a = tile_addressing_of(lcdc);
    return vram[a.base + tile_slot(a, number) * 16u + (row & 7) * 2 + plane];
}

// A background or window fetch starting at cycle from.
uint16_t fetch_tile(line_draw& d, int from) {
    int number_at = from + READ_NUMBER, low_at = from + READ_LOW, high_at = from + READ_HIGH;
    uint8_t lcdc = reg_at(IO_LCDC, number_at);
    unsigned map, row_low, row_high;
    if (d.in_window) {
        unsigned w = window_line_counter + d.window_starts - 1;
        map = ((lcdc & LCDC_WINDOW_MAP) ? MAP_HIGH : MAP_LOW) + ((w >> 3) & 31) * 32 + (d.fetched & 31);
        row_low = row_high = w;
    } else {
        unsigned v = (reg_at(IO_SCY, number_at) + ly_counter) & 0xFF;
        map = ((lcdc & LCDC_BG_MAP) ? MAP_HIGH : MAP_LOW) + (v >> 3) * 32 + ((reg_at(IO_SCX, number_at) >> 3) + d.fetched) % 32;
        row_low = reg_at(IO_SCY, low_at) + ly_counter;
        row_high = reg_at(IO_SCY, high_at) + ly_counter;
    }
    uint8_t number = vram[map];
    uint8_t bytes[2] = {tile_byte(number, reg_at(IO_LCDC, low_at), row_low, 0),
                        tile_byte(number, reg_at(IO_LCDC, high_at), row_high, 1)};
    ++d.fetched;
    return decode_row(bytes);
}

void fifo_load(line_draw& d, uint16_t row) {
    d.fifo = row;
    d.waiting = 8;
    d.fetch_from = d.at + NEXT_FETCH;
}

// Pixels dropped from the FIFO, one a cycle, unseen.
void fifo_drop(line_draw& d, unsigned pixels) {
    d.fifo = static_cast<uint16_t>(d.fifo >> (2 * pixels));
    d.waiting -= static_cast<int>(pixels);
    d.at += static_cast<int>(pixels);
}

// The line's sprites from the OAM scan, as sprites with a column on screen
// or X = 0 (which cost time but show nothing), in the order they are met:
// by X, at equal X by OAM index.
void sprites_gather(line_draw& d) {
    uint64_t scanned = sprites_scanned(drawing_began[0] & LCDC_TALL_SPRITES);
    d.sprite_count = 0;
    for (; scanned; scanned &= scanned - 1) {
        auto index = static_cast<uint8_t>(std::countr_zero(scanned));
        uint8_t x = oam[4 * index + 1];
        if (x >= SCREEN_WIDTH + 8) continue;
        d.sprites[d.sprite_count++] = {index, x};
    }
    std::stable_sort(d.sprites, d.sprites + d.sprite_count,
                     [](const line_sprite& a, const line_sprite& b) { return a.x < b.x; });
    d.sprites_done = 0;
}

// The byte of the sprite's row in the given plane, with sprites of 16 rows
// (tall) or 8: the height is read for each byte as it is fetched.
uint8_t sprite_byte(const uint8_t* entry, bool tall, unsigned plane) {
    uint8_t attributes = entry[3];
    unsigned row = static_cast<unsigned>(ly_counter - (entry[0] - 16));
    unsigned tile = entry[2];
    if (tall) {
        row &= 15;
        if (attributes & ATTR_Y_FLIP) row ^= 15;
        tile = (tile & 0xFE) | (row >> 3);
    } else {
        row &= 7;
        if (attributes & ATTR_Y_FLIP) row ^= 7;
    }
    return vram[tile * 16 + (row & 7) * 2 + plane];
}

// The sprite's row, fetched from cycle `from`, into the line's sprite
// pixels where no sprite fetched before has a pixel.
void sprite_fetch(line_draw& d, const line_sprite& sprite, int from) {
    const uint8_t* entry = oam + 4 * sprite.index;
    uint8_t attributes = entry[3];
    uint8_t bytes[2] = {sprite_byte(entry, reg_at(IO_LCDC, from + SPRITE_READ_LOW) & LCDC_TALL_SPRITES, 0),
                        sprite_byte(entry, reg_at(IO_LCDC, from + SPRITE_READ_HIGH) & LCDC_TALL_SPRITES, 1)};
    uint16_t pixels = decode_row(bytes, attributes & ATTR_X_FLIP);
    int left = sprite.x - 8;
    for (int k = 0; k < 8; ++k) {
        int col = left + k;
        unsigned colour = row_colour(pixels, k);
        if (col < 0 || col >= SCREEN_WIDTH || !colour || d.obj_colour[col]) continue;
        d.obj_colour[col] = static_cast<uint8_t>(colour);
        d.obj_attributes[col] = attributes;
    }
}

// The sprites whose left column is left of `before` are fetched, the
// pixels waiting: those at the pixel about to leave, or, before the first
// tile enters the FIFO, those left of the screen.  These are met while the
// tile before the screen's first (that SCX's fine part drops) would leave,
// from cycle SPRITE_LEFT_MET on, the first tile's fetch running meanwhile.
void sprites_meet(line_draw& d, int before) {
    bool left_of_screen = before <= 0;
    int met = left_of_screen ? SPRITE_LEFT_MET : d.at;
    while (d.sprites_done < d.sprite_count) {
        const line_sprite& sprite = d.sprites[d.sprites_done];
        int left = sprite.x - 8;
        if (left >= before) return;
        ++d.sprites_done;
        int column = sprite.x == 0         ? 0
                     : d.in_window ? left - d.window_start + 256
                                   : left + 8 + static_cast<int>(d.scx_fine);
        if (left_of_screen) met = std::max(met, SPRITE_LEFT_MET + column);
        if (!(reg_at(IO_LCDC, met) & LCDC_SPRITES_ON)) continue;
        uint64_t tile = uint64_t{1} << ((column >> 3) & 63);
        // The background fetch in progress is finished first.
        int wait = (d.tiles_seen & tile) ? 0 : std::max(5 - (column & 7), 0);
        d.tiles_seen |= tile;
        if (sprite.x != 0) sprite_fetch(d, sprite, met + wait);
        d.at += wait + SPRITE_FETCH_CYCLES;
        met += wait + SPRITE_FETCH_CYCLES;
    }
}

// Whether the window is switched on at cycle `at` with WX = wx.
inline bool window_on_at(int at, unsigned wx) {
    return window_y_reached && (reg_at(IO_LCDC, at) & LCDC_WINDOW_ON) && reg_at(IO_WX, at) == wx;
}

// Whether WX meets the pixel about to leave with the window on.  LCDC bit
// 5 set on that very cycle starts the window a pixel later (late_start).
inline bool window_met(line_draw& d) {
    if (d.in_window) return false;
    auto wx = static_cast<unsigned>(d.lx + 7);
    if (wx > 166 || !window_on_at(d.at, wx)) return false;
    if (!window_on_at(d.at - 1, wx)) {
        d.late_start = true;
        return false;
    }
    return true;
}

// WX met between two tiles while the window is drawn already, or once it
// has been switched off on a line that began with it on: a pixel of colour
// 0 goes out before the next tile.
inline bool window_glitch(const line_draw& d) {
    unsigned wx = static_cast<unsigned>(d.lx + 7);
    if (!window_y_reached || wx > 166 || reg_at(IO_WX, d.at) != wx) return false;
    return d.in_window || ((drawing_began[0] & LCDC_WINDOW_ON) && !(reg_at(IO_LCDC, d.at - BG_ON_LATE) & LCDC_WINDOW_ON));
}

// The window's first tile is fetched from cycle `from` and enters the FIFO
// `early` cycles after its fetch.
void window_begin(line_draw& d, int from, int start, int early = 0) {
    d.in_window = true;
    d.window_start = start;
    ++d.window_starts;
    d.fetched = 0;
    d.at = from + early + FETCH_CYCLES;
    fifo_load(d, fetch_tile(d, from));
}

// WX of 0-6 puts the window's left edge off the screen: it is met before
// the first tile enters the FIFO, at WINDOW_LEFT_MET + WX (WX read two
// cycles before) and as much later as sprites left of the screen held the
// line up, and the columns left of the screen are dropped one a cycle.
bool window_left_of_screen(line_draw& d, int held) {
    for (unsigned wx = 0; wx < 7; ++wx) {
        int met = WINDOW_LEFT_MET + static_cast<int>(wx) + held;
        // At WX 0 a fine scroll holds the window up for its pixels and one
        // cycle more.
        if (wx == 0 && d.scx_fine) met += static_cast<int>(d.scx_fine) + 1;
        if (!window_on_at(met - 2, wx)) continue;
        window_begin(d, met, static_cast<int>(wx) - 7);
        fifo_drop(d, 7 - wx);
        return true;
    }
    return false;
}

// The FIFO is empty: the tile fetched meanwhile goes in, when its fetch is
// over.  The window ends here when LCDC bit 5 has been cleared.
void fifo_refill(line_draw& d) {
    int from = d.fetch_from;
    if (d.in_window && !(reg_at(IO_LCDC, from + READ_NUMBER) & LCDC_WINDOW_ON)) d.in_window = false;
    d.at = std::max(d.at, from + FETCH_CYCLES);
    fifo_load(d, fetch_tile(d, from));
}

// The pixel of background colour bg (with the sprites') to the screen.
void pixel_out(line_draw& d, uint16_t* line, unsigned bg) {
    uint8_t lcdc = timeline_at(d.shown_lcdc, d.at - BG_ON_LATE);
    if (!(lcdc & LCDC_BG_ON)) bg = 0;
    unsigned shade = (palette_at(d.bgp, d.at) >> (2 * bg)) & 3;
    unsigned obj = d.obj_colour[d.lx];
    if (obj && (lcdc & LCDC_SPRITES_ON)) {
        uint8_t attributes = d.obj_attributes[d.lx];
        if (!(attributes & ATTR_PRIORITY) || bg == 0)
            shade = (palette_at(d.obp[(attributes & ATTR_OBP1) != 0], d.at) >> (2 * obj)) & 3;
    }
    line[d.lx] = dmg_shades[shade];
    ++d.lx;
    ++d.at;
}

}  // namespace

void render_cut_write(uint8_t reg, uint8_t before, int at) {
    if (cut_count == CUT_WRITES_MAX) return;
    if (ly_counter == 0) at += LINE_0_LATE;
    cut_writes[cut_count++] = {reg, before, io_regs[reg], static_cast<int16_t>(at + WRITE_LANDS)};
    cut_registers |= 1u << (reg - IO_LCDC);
}

bool render_line_cut_pending() { return cut_count != 0; }

void render_cut_forget() {
    cut_count = 0;
    cut_registers = 0;
}

void render_line_cut() {
    std::copy(io_regs + IO_LCDC, io_regs + IO_LCDC + 12, drawing_began);
    for (unsigned i = cut_count; i-- > 0;) drawing_began[cut_writes[i].reg - IO_LCDC] = cut_writes[i].before;
    line_copy_forget();
    uint16_t* line = line_pixels();
    static line_draw d;
    d = {};
    sprites_gather(d);
    timeline_start(d.shown_lcdc, IO_LCDC);
    timeline_start(d.bgp, IO_BGP);
    timeline_start(d.obp[0], IO_OBP0);
    timeline_start(d.obp[1], IO_OBP1);
    d.scx_fine = reg_at(IO_SCX, FINE_SCROLL_READ) & 7u;
    // Sprites left of the screen are fetched before the first tile enters
    // the FIFO, which their fetches hold up.
    d.at = FIRST_PUSH;
    sprites_meet(d, 0);
    d.held_left = d.at != FIRST_PUSH;
    if (!window_left_of_screen(d, d.at - FIRST_PUSH)) {
        uint16_t first = fetch_tile(d, FIRST_FETCH);
        fifo_load(d, first);
        fifo_drop(d, d.scx_fine);
    }
    // A line that begins with the window off and never switches it on
    // needs no look at WX.
    bool window_may_start =
        window_y_reached && ((drawing_began[0] & LCDC_WINDOW_ON) || (cut_registers & 1u << (IO_LCDC - IO_LCDC)));
    while (d.lx < SCREEN_WIDTH) {
        if (d.waiting == 0) {
            // WX met again while the window is drawn, between two of its
            // tiles: a pixel of colour 0 goes out first.
            if (window_may_start && window_glitch(d)) {
                pixel_out(d, line, 0);
                continue;
            }
            fifo_refill(d);
        }
        if (window_may_start && (d.late_start || window_met(d))) {
            d.late_start = false;
            // At the screen's left edge, after sprites left of it, the
            // window's fetch starts during the last sprite's.
            int early = d.lx == 0 && d.held_left ? 1 : 0;
            window_begin(d, d.at - early, d.lx, early);
        }
        if (d.sprites_done < d.sprite_count && d.sprites[d.sprites_done].x <= d.lx + 8) sprites_meet(d, d.lx + 1);
        unsigned bg = d.fifo & 3;
        d.fifo = static_cast<uint16_t>(d.fifo >> 2);
        --d.waiting;
        pixel_out(d, line, bg);
    }
    window_line_counter = static_cast<uint8_t>(window_line_counter + d.window_starts);
    render_cut_forget();
}
