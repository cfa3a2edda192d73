// OAM DMA: the 160-byte copy into OAM that a write to 0xFF46 starts, one
// byte per M-cycle on the CPU's clock, and the lock it holds on OAM
// meanwhile.  The copy is worked out from cpu_regs.cycle_counter when it
// matters, not stepped: before anything reads OAM (a CPU access, a line
// about to be scanned or drawn), before any CPU write that could change
// what it reads (every write but HRAM's), and at the end of every line,
// so that a copy started in the last lines before the vertical blank or
// with the LCD off lands on time and is over within the line after.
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

inline bool oam_dma_running() { return oam_dma_copied < 160; }

void oam_dma_start(uint8_t page);
// Copies the bytes whose M-cycles have passed by cycle_counter.
void oam_dma_catch_up();
// A CPU write is about to be made at cycle_counter: the bytes due before it
// are copied from the source as it stands.
inline void oam_dma_before_write() {
    if (oam_dma_running()) oam_dma_catch_up();
}
// The cycle by which the next byte is copied (a copy running).  With the
// plain schedule the CPU loop stops there, so that every byte is copied in
// an M-cycle of its own.
inline uint32_t oam_dma_next_byte_at() {
    return static_cast<uint32_t>(oam_dma_first_at + 4 * (oam_dma_copied + 1));
}
// Whether CPU accesses to OAM find it locked by a copy at cycle_counter.
bool oam_dma_locks_oam();
// The scanline loop's line ends at cycle_counter, `line_cycles` long: the
// bytes due are copied, and a copy still running has its times moved with
// the counter into the next line.
void oam_dma_line_ended(uint32_t line_cycles);
void oam_dma_clear_state();
// After a save state is put back: the copy's count and times within what a
// copy can hold.
void oam_dma_state_loaded();
