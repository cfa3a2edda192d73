// The table of what a save state holds, and the completion of a machine put
// back from it.  Every process-wide variable of the machine is either in
// the table or named below with the reason it needs no place there; a new
// variable of machine state is added to the table in its subsystem's
// section under a name of its own (and, if it indexes or shifts anything,
// wrapped into range in state_pieces_loaded).  Changing the table (a piece
// added, removed, resized or given another name) changes the layout
// signature that every state carries, so states of an older table are
// refused; renaming a variable in the code does not.
//
// Not held, with the reason:
//   cpu_attention, cpu_slice_cut, cpu_run_target, cpu_deadline: set at the
//     start of every cpu_run and meaningless between scanlines, where states
//     are taken and put back
//   timer_event_due, timer_event_at, serial_event_at: the devices' next
//     requests, worked out again from their state (timer_plan_event,
//     serial_plan_event)
//   tima_synced_at, serial_synced_at: the line's end brings both devices
//     up to the counter, so between lines they are the counter
//   the opcode tables, and pages 0x0-0x9 and 0xC-0xF of the handler tables:
//     chosen at reset from the cartridge, the same for every state of it
//   pages 0xA-0xB of the handler tables and the direct pages: rebuilt from
//     the controller's registers and the windows (mbc_map_ram_for_registers,
//     itself chosen at reset)
//   mbc3_has_clock: follows from the cartridge type
//   dmg_bg_palette, dmg_obj0_palette, dmg_obj1_palette, cgb_bg_colours,
//     cgb_obj_colours, cgb_colours_changed: converted again from BGP/OBP0/
//     OBP1 and the palette memories, as they depend on the screen's format
//   the renderers' prepared palettes and sprite tables: caches that rebuild
//     themselves when their sources differ (the sprite tables when
//     oam_changes moves, which a load bumps: the count itself only tells
//     that OAM changed); current_line and render_sprites_found: only
//     within the drawing of a line
//   ext_ram_written, rtc_written: the battery save's bookkeeping, which a
//     load clears (save_state_loaded): the loaded RAM is not the game's
//     writing
//   rom_image: the state names the image by its size and CRC-32 instead
//   plain_schedule: how the tests run the machine, not its state
//   the trace file, the screen format and shades, the clock's time source
//     and the epoch of emulated time, the save file's own state, the
//     player's pause, fast-forward, keys held and status line: the host's,
//     not the machine's
#include "host/state/state_pieces.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "cpu/cpu.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/high_page.h"
#include "memory/mbc.h"
#include "memory/oam_dma.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/sound_length.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"
#include "video/lcd.h"
#include "video/palette.h"
#include "video/render.h"

namespace {

// The bank windows as bank numbers: the ROM bank (32 bits), the VRAM bank,
// the work RAM bank 1-7 and the external RAM bank, or NO_BANK while none is
// placed.  Each is wrapped into the banks that exist when put back.
constexpr uint32_t WINDOWS_SIZE = 7;
constexpr uint8_t NO_BANK = 0xFF;

void windows_store(uint8_t* out) {
    state_put_le32(out, static_cast<uint32_t>((rom_bank_window - rom_image) / ROM_BANK_SIZE));
    out[4] = static_cast<uint8_t>((vram_bank_window - vram) / VRAM_BANK_SIZE);
    out[5] = static_cast<uint8_t>((wram_bank_window - wram_banks) / WRAM_BANK_SIZE + 1);
    out[6] = ext_ram_window ? static_cast<uint8_t>((ext_ram_window - ext_ram) / EXT_RAM_BANK_SIZE) : NO_BANK;
}

void windows_load(const uint8_t* in) {
    rom_window_place(state_get_le32(in));
    vram_window_place(in[4] & 1u);
    wram_window_place(1 + (in[5] + 6u) % 7);  // 1-7 kept as they are
    if (in[6] == NO_BANK) ext_ram_window_remove();
    else ext_ram_window_place(in[6]);
}

// The picture drawn so far, in 5-6-5 RGB whatever the screen's format, so
// that a state moves between the program and velkarn-headless.
constexpr uint32_t FRAME_SIZE = sizeof frame_buffer;

// A screen of 5-6-5 pixels (velkarn-headless's, and most handhelds') holds
// the frame as the state does, little-endian as the host.
const uint8_t* frame_in_place() {
    const pixel_format& f = screen_pixel_format;
    const pixel_format& rgb565 = PIXEL_FORMAT_RGB565;
    bool same = f.Rloss == rgb565.Rloss && f.Gloss == rgb565.Gloss && f.Bloss == rgb565.Bloss &&
                f.Rshift == rgb565.Rshift && f.Gshift == rgb565.Gshift && f.Bshift == rgb565.Bshift;
    return same ? reinterpret_cast<const uint8_t*>(frame_buffer) : nullptr;
}

void frame_store(uint8_t* out) {
    if (const uint8_t* bytes = frame_in_place()) {
        std::memcpy(out, bytes, FRAME_SIZE);
        return;
    }
    for (uint16_t pixel : frame_buffer) {
        uint8_t rgb[3];
        native_to_rgb(pixel, rgb);
        unsigned packed = (rgb[0] >> 3) << 11 | (rgb[1] >> 2) << 5 | rgb[2] >> 3;
        *out++ = static_cast<uint8_t>(packed);
        *out++ = static_cast<uint8_t>(packed >> 8);
    }
}

void frame_load(const uint8_t* in) {
    if (frame_in_place()) {
        std::memcpy(frame_buffer, in, FRAME_SIZE);
    } else {
        for (uint16_t& pixel : frame_buffer) {
            unsigned packed = in[0] | in[1] << 8;
            in += 2;
            pixel = rgb_to_native((packed >> 11) << 3, ((packed >> 5) & 0x3F) << 2, (packed & 0x1F) << 3);
        }
    }
    render_frame_replaced();
}

// An instruction ends at most 20 cycles past a slice's target, a dispatch
// after it 20 more: far below this.
constexpr uint32_t MAX_LINE_SURPLUS = 64;

}  // namespace

// A piece held as it is takes whatever bytes a file brings, so it must be a
// plain value for which every byte pattern is valid: no bool, no pointer.
// Its name is the one written in the table, never taken from the variable's
// spelling: the names go into the layout signature of every state, so a
// variable renamed in the code keeps its piece's name and the states that
// players already have stay loadable.  (The names are the spellings the
// variables had when the format was fixed.)
template <typename T>
constexpr state_piece piece(const char* name, T& variable) {
    using element = std::remove_all_extents_t<T>;
    static_assert(std::is_integral_v<element> && !std::is_same_v<element, bool>,
                  "a state piece held as bytes must be made of integers other than bool");
    return {name, sizeof variable, &variable, nullptr, nullptr};
}

// The same for a store with a count of the writes that reach it.
template <typename T>
constexpr state_piece piece(const char* name, T& variable, const uint64_t& write_serial) {
    state_piece held = piece(name, variable);
    held.write_serial = &write_serial;
    return held;
}

constexpr state_piece state_pieces[] = {
    // CPU: registers, IME and its pending changes, HALT, STOP, the HALT
    // bug's fetch, the speed,
    // the trace countdown, the dead CPU of an undefined opcode.
    piece("cpu_regs.F", cpu_regs.F),
    piece("cpu_regs.A", cpu_regs.A),
    piece("cpu_regs.C", cpu_regs.C),
    piece("cpu_regs.B", cpu_regs.B),
    piece("cpu_regs.E", cpu_regs.E),
    piece("cpu_regs.D", cpu_regs.D),
    piece("cpu_regs.L", cpu_regs.L),
    piece("cpu_regs.H", cpu_regs.H),
    piece("cpu_regs.SP", cpu_regs.SP),
    piece("cpu_regs.PC", cpu_regs.PC),
    piece("cpu_regs.cycle_counter", cpu_regs.cycle_counter),
    piece("cpu_regs.halted", cpu_regs.halted),
    piece("cpu_regs.stopped", cpu_regs.stopped),
    piece("cpu_regs.halt_bug", cpu_regs.halt_bug),
    piece("ime", ime),
    piece("ei_pending", ei_pending),
    piece("speed_shift", speed_shift),
    piece("trace_countdown", trace_countdown),
    piece("cpu_dead", cpu_dead),
    // Timer and divider: the system counter, an overflow's reload (TIMA,
    // TMA and TAC are in io_regs).
    piece("system_counter_base", system_counter_base),
    piece("tima_reload_state", tima_reload_state),
    piece("tima_reload_at", tima_reload_at),
    // Serial port: the bits still to shift (SB and SC are in io_regs).
    piece("serial_bits_left", serial_bits_left),
    // Memory stores; the I/O registers include JOYP, serial SB/SC, the
    // timer, IF, the LCD registers, DMA and KEY1.
    piece("vram", vram, vram_write_serial),
    piece("ext_ram", ext_ram, ext_ram_write_serial),
    piece("wram", wram),
    piece("wram_banks", wram_banks),
    piece("oam", oam),
    piece("io_regs", io_regs),
    piece("hram", hram),
    piece("ie_register", ie_register),
    // Bank windows, as bank numbers.
    {"bank windows", WINDOWS_SIZE, nullptr, windows_store, windows_load},
    // VRAM DMA: its addresses, the blocks left, the copy's state, the CPU
    // held for blocks and the time of the next; and SVBK as it reads back.
    piece("hdma_source", hdma_source),
    piece("hdma_dest", hdma_dest),
    piece("hdma_blocks_left", hdma_blocks_left),
    piece("hdma_state", hdma_state),
    piece("hdma_hold_blocks", hdma_hold_blocks),
    piece("hdma_hold_next_at", hdma_hold_next_at),
    piece("svbk_register", svbk_register),
    // Bank controllers.
    piece("rom_bank", rom_bank),
    piece("ext_ram_bank", ext_ram_bank),
    piece("mbc_ram_enabled", mbc_ram_enabled),
    piece("mbc1_mode", mbc1_mode),
    piece("mbc1_upper", mbc1_upper),
    piece("mbc1_saved_upper", mbc1_saved_upper),
    piece("mbc1_saved_ram_bank", mbc1_saved_ram_bank),
    piece("mbc5_rom_bank_high", mbc5_rom_bank_high),
    piece("mbc3_clock_selected", mbc3_clock_selected),
    // The MBC3 clock: counter, latched copy, the tick the counter was last
    // brought up to and the ticks towards its next second, the latch's first
    // write, and the emulated time that a program counting it has run.
    piece("rtc_current", rtc_current),
    piece("rtc_latched", rtc_latched),
    piece("rtc_synced_at", rtc_synced_at),
    piece("rtc_subsecond", rtc_subsecond),
    piece("rtc_latch_armed", rtc_latch_armed),
    piece("rtc_emulated_cycles", rtc_emulated_cycles),
    // LCD timing: the line, its start, its mode 0 and next boundary, the
    // STAT line, the LCD stopped by LCDC bit 7, the first line and the
    // unshown frame after its restart, the window's Y condition and line
    // counter, and the LCD cycles since the last frame was whole.
    piece("ly_counter", ly_counter),
    piece("lcd_last_mode", lcd_last_mode),
    piece("lcd_off", lcd_off),
    piece("lcd_skip_frame", lcd_skip_frame),
    piece("lcd_line_origin", lcd_line_origin),
    piece("lcd_mode0_at", lcd_mode0_at),
    piece("lcd_next_boundary", lcd_next_boundary),
    piece("lcd_stat_line", lcd_stat_line),
    piece("lcd_first_line", lcd_first_line),
    piece("window_y_reached", window_y_reached),
    piece("window_line_counter", window_line_counter),
    piece("lcd_frame_cycles", lcd_frame_cycles),
    // OAM DMA: the copy in progress, its times within the line.
    piece("oam_dma_page", oam_dma_page),
    piece("oam_dma_copied", oam_dma_copied),
    piece("oam_dma_first_at", oam_dma_first_at),
    piece("oam_dma_locked_from", oam_dma_locked_from),
    // Colour palettes: the two palette memories and their index registers.
    piece("cgb_bg_palette_ram", cgb_bg_palette_ram),
    piece("cgb_obj_palette_ram", cgb_obj_palette_ram),
    piece("bg_palette_index", bg_palette_index),
    piece("bg_palette_autoinc", bg_palette_autoinc),
    piece("obj_palette_index", obj_palette_index),
    piece("obj_palette_autoinc", obj_palette_autoinc),
    // The picture so far.
    {"frame_buffer", FRAME_SIZE, nullptr, frame_store, frame_load, frame_in_place},
    // The sound channels' flags and length counters.
    piece("sound_channels_on", sound_channels_on),
    piece("sound_length", sound_length),
    piece("sound_counted_at", sound_counted_at),
    // Joypad: the buttons, and the presses the CPU has not taken yet (for
    // STOP and the joypad interrupt).
    piece("joypad_state", joypad_state),
    piece("joypad_new_presses", joypad_new_presses),
};

const size_t state_piece_count = std::size(state_pieces);

static constexpr size_t picture_piece() {
    size_t i = 0;
    while (state_pieces[i].store != frame_store) ++i;
    return i;
}
const size_t state_picture_piece = picture_piece();

static constexpr size_t pieces_size() {
    size_t total = 0;
    for (const state_piece& piece : state_pieces) total += piece.size;
    return total;
}
const size_t state_pieces_size = pieces_size();
static_assert(pieces_size() <= STATE_PIECES_CAPACITY, "raise STATE_PIECES_CAPACITY");

void state_pieces_loaded() {
    // CPU: the speed is a shift count; a trace is one instruction long.
    speed_shift &= 1;
    trace_countdown = std::clamp(trace_countdown, 0, 1);
    // Between lines the counter holds only what the last instruction ran
    // past the line's end, and EI's change is one of three stages.
    cpu_regs.cycle_counter = std::min(cpu_regs.cycle_counter, MAX_LINE_SURPLUS);
    ei_pending = std::min<uint8_t>(ei_pending, 2);
    // Timer and serial port: counted up to the counter, an overflow's
    // reload one of three stages within two M-cycles of it, a transfer of
    // at most eight bits; then their next requests.
    tima_synced_at = serial_synced_at = cpu_regs.cycle_counter;
    tima_reload_state = std::min<uint8_t>(tima_reload_state, TIMA_RELOAD_DONE);
    if (tima_reload_at - cpu_regs.cycle_counter + 8 > 12) tima_reload_state = TIMA_RELOAD_NONE;
    serial_bits_left = std::min<uint8_t>(serial_bits_left, 8);
    timer_plan_event();
    serial_plan_event();
    // Four channel flags, lengths of at most 256 steps.
    sound_channels_on &= 0x0F;
    for (uint16_t& length : sound_length) length = std::min<uint16_t>(length, 256);
    // SVBK holds three bits.
    svbk_register &= 7;
    // Bank controllers: a clock register only where there is a clock, then
    // pages 0xA-0xB as the registers and windows now say.
    mbc5_rom_bank_high &= 1;
    if (!mbc3_has_clock || mbc3_clock_selected < 0x08 || mbc3_clock_selected > 0x0C) mbc3_clock_selected = 0;
    rtc_state_loaded();
    if (mbc_map_ram_for_registers) mbc_map_ram_for_registers();
    bus_pages_changed(0x0, 0xF);
    // LCD: the mode is two bits of STAT; the line and its times within a
    // line.  OAM DMA: its count and times likewise.
    lcd_last_mode &= 3;
    lcd_state_loaded();
    oam_dma_state_loaded();
    vram_dma_state_loaded();
    // VRAM's and OAM's contents are new as a whole.  Palettes in the
    // screen's format.
    vram_all_changed();
    oam_changed();
    palette_convert_all();
    decode_dmg_palettes();
}
