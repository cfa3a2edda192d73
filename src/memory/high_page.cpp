// Page 0xF: the echo of work RAM, OAM, the I/O register file with the few
// registers that do more than hold a byte (JOYP, SC, DIV, TAC, IF, STAT, LY,
// DMA, KEY1, VBK, the VRAM DMA registers, the colour palettes, SVBK), HRAM
// and IE.  Both handlers decide by a short chain of range tests; most
// registers are plain bytes of io_regs that the timer, the LCD and the
// renderers read directly.
#include "memory/high_page.h"

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/oam_bug.h"
#include "memory/oam_dma.h"
#include "memory/rom.h"
#include "memory/sound_length.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"
#include "video/lcd.h"
#include "video/palette.h"

uint8_t svbk_register;

// 0xF000-0xFDFF repeats 0xD000-0xDDFF, so it is served by whatever page 0xD
// shows: the upper half of wram, or the SVBK bank of a colour cartridge.
static uint8_t echo_read(uint16_t address) { return page_read_table[0xD](address); }
static void echo_write(uint16_t address, uint8_t value) { page_write_table[0xD](address, value); }

// What the colour palette ports read: BCPS/OCPS their index and
// auto-increment bit, with unused bit 6 reading 1; BCPD/OCPD the byte of
// palette memory at the index.
static uint8_t palette_index_read(uint8_t index, uint8_t autoinc) {
    return static_cast<uint8_t>(autoinc << 7 | 0x40 | index);
}

// 0xFF4C-0xFF7F read back only on the colour model, and only the registers
// games read: KEY1 with the current speed in bit 7 and the prepared switch in
// bit 0, VBK and SVBK with their bank bits (SVBK's three bits as written, so
// a 0 reads 0), HDMA5, and the palette ports.  Unused bits read 1, as does
// everything else here, and all of it on the monochrome model.
static uint8_t colour_register_read(uint16_t address) {
    if (!cart_colour_mode()) return 0xFF;
    switch (address) {
    case 0xFF4D: return static_cast<uint8_t>(0x7E | (io_regs[IO_KEY1] & 0x81));
    case 0xFF4F: return static_cast<uint8_t>(0xFE | (io_regs[IO_VBK] & 0x01));
    case 0xFF55: return vram_dma_hdma5_read();
    case 0xFF68: return palette_index_read(bg_palette_index, bg_palette_autoinc);
    case 0xFF69: return cgb_bg_palette_ram[bg_palette_index];
    case 0xFF6A: return palette_index_read(obj_palette_index, obj_palette_autoinc);
    case 0xFF6B: return cgb_obj_palette_ram[obj_palette_index];
    case 0xFF70: return static_cast<uint8_t>(0xF8 | svbk_register);
    default: return 0xFF;
    }
}

// The timer and the serial port brought up to the cycle of the access, so
// that IF holds the requests they have made by then.
static void sync_requests(uint32_t now) {
    timer_sync(now);
    serial_sync(now);
}

// The bits of 0xFF00-0xFF4B that read 1 whatever was written: the bits a
// register lacks, the registers that do not exist (all eight), and the
// write-only parts of the sound registers (the frequencies' low bytes, the
// lengths, and every bit of the control registers but the length enable).
// The bits that remain read back as written.
constexpr uint8_t io_unused_bits[0x4C] = {
    0xC0, 0x00, 0x7E, 0xFF, 0x00, 0x00, 0x00, 0xF8,  // JOYP SB SC - DIV TIMA TMA TAC
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xE0,  // - IF
    0x80, 0x3F, 0x00, 0xFF, 0xBF, 0xFF, 0x3F, 0x00,  // NR10-NR14, -, NR21 NR22
    0xFF, 0xBF, 0x7F, 0xFF, 0x9F, 0xFF, 0xBF, 0xFF,  // NR23 NR24 NR30-NR34, -
    0xFF, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x70, 0xFF,  // NR41-NR44 NR50 NR51 NR52, -
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // -
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // wave RAM
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // LCDC STAT SCY SCX LY LYC DMA BGP
    0x00, 0x00, 0x00, 0x00,                          // OBP0 OBP1 WY WX
};

// 0xFF00-0xFF7F.  JOYP shows the selected button rows, DIV and TIMA are
// worked out for the cycle of the read, SB, SC and IF hold what the serial
// port and the timer have done by then, NR52 shows the channels' flags,
// STAT and LY are the LCD's at the cycle of the read; the rest of the
// register file reads as stored, its unused bits 1.  The colour model's SC
// has its clock speed in bit 1.
static uint8_t io_read(uint16_t address) {
    uint32_t now = cpu_regs.cycle_counter;
    switch (address) {
    case 0xFF00: return joypad_read(io_regs[IO_JOYP]);
    case 0xFF01: serial_sync(now); break;
    case 0xFF02:
        serial_sync(now);
        return static_cast<uint8_t>(io_regs[IO_SC] | (cart_colour_mode() ? 0x7C : 0x7E));
    case 0xFF04: return timer_div_read(now);
    case 0xFF05: return timer_tima_read(now);
    case 0xFF0F: sync_requests(now); break;
    case 0xFF26: return sound_status_read();
    case 0xFF41: return lcd_stat_read();
    case 0xFF44: return lcd_ly_read();
    default: break;
    }
    if (address <= 0xFF4B) return static_cast<uint8_t>(io_regs[address - 0xFF00] | io_unused_bits[address - 0xFF00]);
    return colour_register_read(address);
}

// OAM is closed to the CPU while a DMA copy holds it, and while the LCD
// scans or draws (for writes a little less long than for reads).
static bool oam_open() { return !oam_dma_locks_oam() && !lcd_oam_locked(); }

// The ranges are tested from the top: HRAM (often the stack) and the I/O
// registers take most of the accesses to this page.  On the monochrome
// console an access to 0xFE00-0xFEFF during the OAM scan disturbs the row
// the LCD reads (oam_bug.h).
uint8_t read_high_page(uint16_t address) {
    if (address >= 0xFF80) return address == 0xFFFF ? ie_register : hram[address - 0xFF80];
    if (address >= 0xFF00) return io_read(address);
    if (address < 0xFE00) return echo_read(address);
    if (!cart_colour_mode()) oam_bug_read(cpu_regs.cycle_counter);
    if (address >= 0xFEA0) return 0xFF;  // unusable area
    return oam_open() ? oam[address - 0xFE00] : 0xFF;
}

// The serial control and the timer's registers, written at the cycle of the
// access: each brings its device up to that cycle before the byte acts, and
// the device stores what it keeps.  IF is brought up to it as well, so that
// a request made before the write is cleared by it, and the LCD before STAT
// or LYC changes what holds its interrupt line.  True when the write is
// done.
static bool timed_register_write(uint16_t address, uint8_t value) {
    uint32_t now = cpu_regs.cycle_counter;
    switch (address) {
    case 0xFF02: serial_control_write(now, value); return true;
    case 0xFF04: timer_counter_reset(now); return true;
    case 0xFF05: timer_tima_write(now, value); return true;
    case 0xFF06: timer_tma_write(now, value); return true;
    case 0xFF07: timer_tac_write(now, value); return true;
    case 0xFF0F: sync_requests(now); return false;
    case 0xFF41:
    case 0xFF45: lcd_catch_up(); return false;
    default: return false;
    }
}

// LCDC, SCY, SCX, BGP, OBP0, OBP1, WX: the registers a line's pixels are
// drawn from, as bits of 0xFF40 + n (WY counts from the next line on: the
// window's Y condition is settled as each line begins).
constexpr unsigned LCD_PICTURE_REGISTERS = 0xB8D;

// 0xFF00-0xFF4F: every byte is stored, then the few with side effects act.
// VBK switches the VRAM bank only on the colour model.  A write to KEY1
// changes only its bit 0, the prepared switch: bit 7 is the current speed,
// which only STOP changes, so the usual "write 1 to KEY1, then STOP" leads
// back from double speed as well.  LY is the LCD's count and takes no write;
// of STAT only the interrupt sources (bits 6-3) are written, its mode and
// coincidence bits stay the LCD's.  STAT and LYC change what holds the STAT
// interrupt line, LCDC bit 7 stops or starts the LCD.
static void register_file_write(uint16_t address, uint8_t value) {
    if (timed_register_write(address, value)) return;
    uint8_t& stored = io_regs[address - 0xFF00];
    uint8_t before = stored;
    if (address == 0xFF4D) value = static_cast<uint8_t>((value & 0x01) | (stored & 0x80));
    if (address == 0xFF41) value = static_cast<uint8_t>((value & 0x78) | (stored & 0x07));
    if (address == 0xFF44) return;
    stored = value;
    if (address >= 0xFF40 && address <= 0xFF4B && value != before && ((1u << (address - 0xFF40)) & LCD_PICTURE_REGISTERS))
        lcd_picture_written(static_cast<uint8_t>(address - 0xFF00), before);
    if (address >= 0xFF10 && address <= 0xFF26) sound_register_written(address, value);
    switch (address) {
    case 0xFF0F: cpu_interrupts_changed(); break;
    case 0xFF40: lcd_control_written(before); break;
    case 0xFF41:
    case 0xFF45: lcd_stat_changed(); break;
    case 0xFF46:
        oam_dma_start(value);
        cpu_events_changed();  // the plain schedule stops for each of its bytes
        break;
    case 0xFF4F:
        if (cart_colour_mode()) vram_window_place(value & 1);
        break;
    default: break;
    }
}

// 0xFF50-0xFF7F: the colour model's DMA, palette and work RAM bank
// registers.  On a monochrome cartridge only the VRAM DMA acts; the rest of
// this range ignores writes.
static void colour_register_write(uint16_t address, uint8_t value) {
    if (address >= 0xFF51 && address <= 0xFF55) {
        vram_dma_write(address, value);
        return;
    }
    if (!cart_colour_mode()) return;
    switch (address) {
    case 0xFF68: palette_index_write(PALETTE_BG, value); break;
    case 0xFF69: palette_data_write(PALETTE_BG, value); break;
    case 0xFF6A: palette_index_write(PALETTE_OBJ, value); break;
    case 0xFF6B: palette_data_write(PALETTE_OBJ, value); break;
    case 0xFF70:
        svbk_register = value & 7;
        wram_window_place(svbk_register ? svbk_register : 1u);  // bank 0 is bank 1
        break;
    default: break;
    }
}

static void oam_store(unsigned at, uint8_t value) {
    if (oam[at] == value) return;
    oam[at] = value;
    oam_changed();
}

static void ie_write(uint8_t value) {
    ie_register = value;
    cpu_interrupts_changed();
}

void write_high_page(uint16_t address, uint8_t value) {
    if (address >= 0xFF80) {
        if (address == 0xFFFF) ie_write(value);
        else hram[address - 0xFF80] = value;
    } else if (address >= 0xFF50) {
        colour_register_write(address, value);
    } else if (address >= 0xFF00) {
        register_file_write(address, value);
    } else if (address < 0xFE00) {
        echo_write(address, value);
    } else {
        if (!cart_colour_mode()) oam_bug_write(cpu_regs.cycle_counter);
        // The unusable area above OAM takes nothing.
        if (address < 0xFEA0 && !oam_dma_locks_oam() && !lcd_oam_write_locked()) oam_store(address - 0xFE00u, value);
    }
}

void high_page_clear_state() { svbk_register = 0; }
