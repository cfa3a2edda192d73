// OAM DMA: the 160-byte copy into OAM that a write to 0xFF46 starts, one
// byte per M-cycle, and the lock it holds on OAM meanwhile.  The copy is
// worked out from cpu_regs.cycle_counter when it matters (an OAM access,
// a line about to be scanned or drawn), not stepped.
#pragma once
#include <cstdint>

// The page copied from, how many bytes are copied (160: no copy running),
// the cycle of the line at which byte 0 is copied, and the cycle from
// which OAM is locked (an earlier copy's, when one was still running as
// this one was started).
extern uint8_t oam_dma_page;
extern uint8_t oam_dma_copied;
extern int32_t oam_dma_first_at;
extern int32_t oam_dma_locked_from;

void oam_dma_start(uint8_t page);
// Copies the bytes whose M-cycles have passed by cycle_counter.
void oam_dma_catch_up();
// Whether CPU accesses to OAM find it locked by a copy at cycle_counter.
bool oam_dma_locks_oam();
// The scanline loop's line has ended after `line_cycles` CPU cycles, the
// counter not yet moved back: the bytes due by now are copied, and the
// copy's times move with the counter into the next line.
void oam_dma_line_ended(uint32_t line_cycles);
void oam_dma_clear_state();
// After a save state is put back: the copy's count and times within what a
// copy can hold.
void oam_dma_state_loaded();
