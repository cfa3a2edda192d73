// OAM DMA.  M-cycle 0 is the write to 0xFF46; nothing happens in M-cycle 1;
// from M-cycle 2 one byte per M-cycle (4 CPU cycles at either speed) is
// copied, so 160 M-cycles in all, during which the CPU reads 0xFF from OAM
// and its writes there are lost.  A write while a copy runs starts a new
// one the same way, the old one going on (OAM locked) until the new one
// begins.  The copy runs on the CPU's clock whatever the LCD does (the
// vertical blank, the LCD off, the CPU halted).  Its bytes are copied when
// something could tell: before OAM is read, before a CPU write that could
// change the source or its banking, at the end of each line; so the source
// read then is the source as it stood in each byte's M-cycle, with the
// banking of that moment.  0xE000-0xFFFF, which the copy sees as the echo
// of work RAM, are read there.  While a copy runs, writes to work RAM go
// through its handlers (no direct page), so that the bus can bring the
// copy up to them first.
#include "memory/oam_dma.h"

#include <algorithm>
#include <cstring>

#include "cpu/cpu.h"
#include "memory/bus.h"
#include "memory/stores.h"

uint8_t oam_dma_page;
uint8_t oam_dma_copied = sizeof oam;
int32_t oam_dma_first_at;
int32_t oam_dma_locked_from;

namespace {

constexpr int32_t M_CYCLE = 4;
constexpr int32_t START_DELAY = 2 * M_CYCLE;
constexpr uint8_t OAM_BYTES = sizeof oam;

inline bool copy_running() { return oam_dma_running(); }

// The pages whose writes can be direct: work RAM and its echo (stores.cpp).
constexpr unsigned WRAM_FIRST_PAGE = 0xC;
constexpr unsigned WRAM_LAST_PAGE = 0xE;

// Copies the bytes whose M-cycles have ended by CPU cycle `at`.
void copy_until(int32_t at) {
    if (!copy_running() || at <= oam_dma_first_at) return;
    auto due = static_cast<unsigned>(std::min<int32_t>((at - oam_dma_first_at) / M_CYCLE, OAM_BYTES));
    unsigned page = oam_dma_page >= 0xE0 ? oam_dma_page - 0x20u : oam_dma_page;
    bool changed = false;
    unsigned first = oam_dma_copied;
    // A source on a direct page is plain memory, read as a block: the usual
    // copy of a shadow OAM in work RAM.
    if (uintptr_t direct = page_read_direct[page >> 4]) {
        const uint8_t* from = reinterpret_cast<const uint8_t*>(direct + (page << 8));
        if (due > first) {
            changed = std::memcmp(oam + first, from + first, due - first) != 0;
            std::memcpy(oam + first, from + first, due - first);
        }
    } else {
        // A handler may look at the time (VRAM's lock, the cartridge
        // clock): each byte is read at its own M-cycle.
        uint32_t now = cpu_regs.cycle_counter;
        for (unsigned i = first; i < due; ++i) {
            cpu_regs.cycle_counter = static_cast<uint32_t>(oam_dma_first_at + M_CYCLE * static_cast<int32_t>(i));
            uint8_t value = bus_read8(static_cast<uint16_t>(page << 8 | i));
            changed |= oam[i] != value;
            oam[i] = value;
        }
        cpu_regs.cycle_counter = now;
    }
    if (changed) oam_changed();
    oam_dma_copied = static_cast<uint8_t>(due);
    if (!copy_running()) bus_pages_changed(WRAM_FIRST_PAGE, WRAM_LAST_PAGE);  // direct again
}

inline int32_t now() { return static_cast<int32_t>(cpu_regs.cycle_counter); }

}  // namespace

void oam_dma_start(uint8_t page) {
    int32_t first = now() + START_DELAY;
    copy_until(first);  // the old copy runs on until the new one begins
    oam_dma_locked_from = copy_running() ? oam_dma_locked_from : first;
    oam_dma_page = page;
    oam_dma_copied = 0;
    oam_dma_first_at = first;
    bus_pages_changed(WRAM_FIRST_PAGE, WRAM_LAST_PAGE);  // written through the handlers
}

void oam_dma_catch_up() { copy_until(now()); }

bool oam_dma_locks_oam() {
    if (!copy_running()) return false;
    oam_dma_catch_up();
    return copy_running() && now() >= oam_dma_locked_from;
}

void oam_dma_line_ended(uint32_t line_cycles) {
    if (!copy_running()) return;
    oam_dma_catch_up();
    if (!copy_running()) return;
    oam_dma_first_at -= static_cast<int32_t>(line_cycles);
    oam_dma_locked_from -= static_cast<int32_t>(line_cycles);
}

void oam_dma_clear_state() {
    oam_dma_page = 0;
    oam_dma_copied = OAM_BYTES;
    oam_dma_first_at = oam_dma_locked_from = 0;
}

// Between lines a copy is at most a few lines from its start either way:
// times clamped to that keep it from running on for long, whatever a file
// holds.
void oam_dma_state_loaded() {
    constexpr int32_t bound = 1 << 12;
    oam_dma_copied = std::min(oam_dma_copied, OAM_BYTES);
    oam_dma_first_at = std::clamp(oam_dma_first_at, -bound, bound);
    oam_dma_locked_from = std::clamp(oam_dma_locked_from, -bound, bound);
}
