// VRAM DMA (HDMA1-HDMA5, 0xFF51-0xFF55): copies of 16-byte blocks into VRAM
// on the console's timing.  A general copy (HDMA5 bit 7 clear) holds the
// CPU for 8 M-cycles per block at normal speed (16 at double speed: the
// same time), a block copied as each such period ends; an HBlank copy (bit
// 7 set) copies one block, holding the CPU for the same time, each time
// the LCD enters mode 0 on lines 0-143, and none while the CPU is halted.
// The copy writes VRAM whatever the LCD's mode (it does not meet the lock of
// the CPU's own accesses).  The CPU loop runs the blocks it is held for
// (vram_dma_run_held); the LCD hands over the start of each mode 0.
#pragma once
#include <cstdint>

// The next source and destination (the destination within 0x8000-0x9FF0),
// the blocks the copy has left, what the copy is doing, and the blocks the
// CPU is held for with the cycle of the line at which the next of them is
// copied.
extern uint16_t hdma_source;
extern uint16_t hdma_dest;
extern uint8_t hdma_blocks_left;
extern uint8_t hdma_state;
extern uint8_t hdma_hold_blocks;
extern uint32_t hdma_hold_next_at;

enum : uint8_t {
    HDMA_IDLE,     // no copy: HDMA5 reads 0xFF
    HDMA_GENERAL,  // a general copy, the CPU held
    HDMA_HBLANK,   // an HBlank copy waiting for the next mode 0
    HDMA_STOPPED,  // an HBlank copy stopped by a write with bit 7 clear
};

// HDMA1-HDMA5 written at cycle_counter, and HDMA5 read.
void vram_dma_write(uint16_t address, uint8_t value);
uint8_t vram_dma_hdma5_read();
// The LCD enters mode 0 on a line of the picture.
void vram_dma_hblank();

inline bool vram_dma_holds_cpu() { return hdma_hold_blocks != 0; }
// The CPU held: the blocks whose time has come by target are copied, each
// as its period ends, and the counter moves with them.  True when the hold
// is over (the counter at its end), false when the slice ended first (the
// counter at target, on the M-cycle grid).
bool vram_dma_run_held(uint32_t target);
// The scanline loop's line of `line_cycles` is over: the hold's time moves
// with the counter.
void vram_dma_line_ended(uint32_t line_cycles);
void vram_dma_clear_state();
// After a save state is put back: counts, state and time within what a copy
// can hold.
void vram_dma_state_loaded();
