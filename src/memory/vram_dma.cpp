// VRAM DMA, the colour model's copy into VRAM (acting on a monochrome
// cartridge too).  HDMA1-HDMA4 give the source (its low four bits count as
// 0) and the destination, of which only bits 12-4 count: 0x8000 + (value
// AND 0x1FF0).  HDMA5 starts a copy of (value AND 0x7F) + 1 blocks of 16
// bytes:
//   - bit 7 clear, a general copy: the CPU is held while it runs, 8 M-cycles
//     per block at normal speed (16 at double speed, the same time), each
//     block copied as its period ends;
//   - bit 7 set, an HBlank copy: a block each time the LCD enters mode 0 on
//     lines 0-143, the CPU held for that block only; none while the CPU is
//     halted (the copy waits and goes on at the mode 0s after it wakes).
//     Started with the LCD off, or while it is in mode 0 already, one block
//     is copied at once.  A write with bit 7 clear stops it.
// While a copy is active HDMA5 reads the blocks left minus 1 with bit 7
// clear; stopped, the same with bit 7 set; 0xFF once done.  The blocks are
// written into the VRAM bank VBK selects whatever the LCD's mode, and a copy
// whose destination passes 0x9FFF stops there.  The source is read through
// the bus, with its banking, at the block's own cycle.  Addresses are left
// just past the last block, so that a new copy without new addresses goes
// on from there.
#include "memory/vram_dma.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "memory/bus.h"
#include "memory/oam_dma.h"
#include "memory/stores.h"
#include "video/lcd.h"

uint16_t hdma_source;
uint16_t hdma_dest;
uint8_t hdma_blocks_left;
uint8_t hdma_state;
uint8_t hdma_hold_blocks;
uint32_t hdma_hold_next_at;

namespace {

constexpr unsigned BLOCK_BYTES = 16;
constexpr uint8_t MAX_BLOCKS = 128;
constexpr uint32_t M_CYCLE = 4;

// A block's period in CPU cycles: 8 M-cycles at normal speed, 16 at double.
inline uint32_t block_cycles() { return uint32_t{32} << speed_shift; }

// One block, from the source as the bus shows it now into the VRAM bank in
// view.  A running OAM DMA copy may read VRAM: it is brought up to the
// write first.
void copy_block() {
    oam_dma_before_write();
    auto bank = static_cast<unsigned>(vram_bank_window - vram);
    unsigned to = hdma_dest & 0x1FF0u;
    for (unsigned i = 0; i < BLOCK_BYTES; ++i)
        vram_store(bank + to + i, bus_read8(static_cast<uint16_t>(hdma_source + i)));
    hdma_source = static_cast<uint16_t>(hdma_source + BLOCK_BYTES);
    hdma_dest = static_cast<uint16_t>(0x8000 + to + BLOCK_BYTES);
    --hdma_blocks_left;
    if (to + BLOCK_BYTES >= VRAM_BANK_SIZE) hdma_blocks_left = 0;  // past 0x9FFF: the copy stops
    if (!hdma_blocks_left) hdma_state = HDMA_IDLE;
}

// The CPU held for `blocks` from the end of the instruction that wrote
// HDMA5, the M-cycle after the write.
void hold_after_write(uint8_t blocks) {
    hdma_hold_blocks = blocks;
    hdma_hold_next_at = cpu_regs.cycle_counter + M_CYCLE + block_cycles();
    cpu_raise_attention();
}

void start(uint8_t value) {
    hdma_blocks_left = static_cast<uint8_t>((value & 0x7F) + 1);
    hdma_source &= 0xFFF0;
    hdma_dest = static_cast<uint16_t>(0x8000 | (hdma_dest & 0x1FF0));
}

void hdma5_write(uint8_t value) {
    if (!(value & 0x80)) {
        if (hdma_state == HDMA_HBLANK) {
            hdma_state = HDMA_STOPPED;
            return;
        }
        start(value);
        hdma_state = HDMA_GENERAL;
        hold_after_write(hdma_blocks_left);
        return;
    }
    start(value);
    hdma_state = HDMA_HBLANK;
    // A block already on its way for this mode 0 (a write in the very
    // instruction that reached it) is the block of this mode 0.
    if ((lcd_off || lcd_in_hblank()) && !vram_dma_holds_cpu()) hold_after_write(1);
}

}  // namespace

void vram_dma_write(uint16_t address, uint8_t value) {
    switch (address) {
    case 0xFF51: hdma_source = static_cast<uint16_t>(value << 8 | (hdma_source & 0x00FF)); break;
    case 0xFF52: hdma_source = static_cast<uint16_t>((hdma_source & 0xFF00) | value); break;
    case 0xFF53: hdma_dest = static_cast<uint16_t>(value << 8 | (hdma_dest & 0x00FF)); break;
    case 0xFF54: hdma_dest = static_cast<uint16_t>((hdma_dest & 0xFF00) | value); break;
    default: hdma5_write(value); break;
    }
}

uint8_t vram_dma_hdma5_read() {
    if (hdma_state == HDMA_IDLE) return 0xFF;
    auto left = static_cast<uint8_t>((hdma_blocks_left - 1) & 0x7F);
    return hdma_state == HDMA_STOPPED ? static_cast<uint8_t>(0x80 | left) : left;
}

// The LCD's change at the start of mode 0 comes after the instruction that
// reached it, with the counter there: the block's period starts then.  A
// block copied at once by an HDMA5 write in that instruction was this mode
// 0's.
void vram_dma_hblank() {
    if (hdma_state != HDMA_HBLANK || vram_dma_holds_cpu()) return;
    if (cpu_regs.halted || cpu_regs.stopped || cpu_dead) return;  // a CPU that is not running holds the copy
    hdma_hold_blocks = 1;
    hdma_hold_next_at = cpu_regs.cycle_counter + block_cycles();
}

bool vram_dma_run_held(uint32_t target) {
    while (hdma_hold_blocks) {
        uint32_t now = cpu_regs.cycle_counter;
        if (!cycle_reached(target, hdma_hold_next_at)) {
            if (!cycle_reached(now, target)) cpu_regs.cycle_counter = now + ((target - now + 3) & ~3u);
            return false;
        }
        if (!cycle_reached(now, hdma_hold_next_at)) cpu_regs.cycle_counter = hdma_hold_next_at;
        copy_block();
        hdma_hold_blocks = hdma_blocks_left ? static_cast<uint8_t>(hdma_hold_blocks - 1) : 0;
        hdma_hold_next_at += block_cycles();
    }
    hdma_hold_next_at = 0;
    return true;
}

void vram_dma_line_ended(uint32_t line_cycles) {
    if (hdma_hold_blocks) hdma_hold_next_at -= line_cycles;
}

void vram_dma_clear_state() {
    hdma_source = hdma_dest = 0;
    hdma_blocks_left = hdma_state = hdma_hold_blocks = 0;
    hdma_hold_next_at = 0;
}

// A hold lies ahead of the counter by at most a whole copy; without one
// its time is 0.
void vram_dma_state_loaded() {
    hdma_blocks_left = std::min(hdma_blocks_left, MAX_BLOCKS);
    hdma_state = std::min<uint8_t>(hdma_state, HDMA_STOPPED);
    if (!hdma_blocks_left) hdma_state = HDMA_IDLE;
    hdma_hold_blocks = std::min(hdma_hold_blocks, hdma_blocks_left);
    if (!hdma_hold_blocks) {
        hdma_hold_next_at = 0;
        return;
    }
    uint32_t ahead = hdma_hold_next_at - cpu_regs.cycle_counter;
    hdma_hold_next_at = cpu_regs.cycle_counter + std::min<uint32_t>(ahead, (MAX_BLOCKS + 1) * 64u);
}
