// The requests enabled in IE, and whether the timer or the serial port makes
// one by a cycle, which the CPU loop looks at between instructions; and with
// them the test the scanline makes before it runs a slice at all, whether a
// halted CPU sleeps through it (a game waiting for VBlank in HALT sleeps
// through most of a frame's slices).
#pragma once
#include <cstdint>

#include "cpu/cpu.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/oam_dma.h"
#include "memory/plain_schedule.h"
#include "memory/rtc.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"

// The five sources; bits 5..7 of IF and IE take no part.
constexpr uint8_t INTERRUPT_SOURCES = INT_VBLANK | INT_STAT | INT_TIMER | INT_SERIAL | INT_JOYPAD;

inline uint8_t cpu_requested_interrupts() {
    return static_cast<uint8_t>(io_regs[IO_IF] & ie_register & INTERRUPT_SOURCES);
}

inline bool cpu_timer_due(uint32_t now) { return timer_event_due && cycle_reached(now, timer_event_at); }
inline bool cpu_serial_due(uint32_t now) { return serial_bits_left && cycle_reached(now, serial_event_at); }
// With the plain schedule an OAM DMA copy's bytes are copied one by one, in
// their own M-cycles: the CPU loop stops for each.  Otherwise the copy is
// brought up to date where something could tell (oam_dma.h).
inline bool cpu_dma_stepped() { return plain_schedule && oam_dma_running(); }
inline bool cpu_dma_byte_due(uint32_t now) { return cpu_dma_stepped() && cycle_reached(now, oam_dma_next_byte_at()); }

// The M-cycle at which a sleep from now reaches target: the first at or
// after it.
inline uint32_t cpu_sleep_end(uint32_t target) {
    uint32_t now = cpu_regs.cycle_counter;
    return cycle_reached(now, target) ? now : now + ((target - now + 3) & ~3u);
}
// A halted CPU whose slice to target ends before anything could wake it: no
// request enabled in IE now, no press the joypad noted, and none that a
// device makes by the M-cycle at which the sleep reaches the target.  It
// sleeps to that M-cycle at once, which is where the request-to-request
// sleep would leave it.  cpu_could_sleep_through says whether, the counter
// left as it is; cpu_sleeps_through sleeps, and is true when it did.
// cpu_could_sleep_to takes the M-cycle the sleep would reach.
inline bool cpu_could_sleep_to(uint32_t end) {
    if (!cpu_regs.halted || cpu_regs.stopped || cpu_dead || joypad_new_presses || cpu_requested_interrupts())
        return false;
    return !cpu_timer_due(end) && !cpu_serial_due(end) && !cpu_dma_byte_due(end);
}
inline bool cpu_could_sleep_through(uint32_t target) { return cpu_could_sleep_to(cpu_sleep_end(target)); }
inline bool cpu_sleeps_through(uint32_t target) {
    if (!cpu_could_sleep_through(target)) return false;
    cpu_regs.cycle_counter = cpu_sleep_end(target);
    return true;
}

// A CPU that waits for a whole slice in which nothing can reach it: halted,
// it sleeps M-cycle by M-cycle; in a jump to itself (JR -2, or JP to its
// own address) on direct pages, it runs the jump again and again, each run
// as the CPU loop would run it (cpu_spin_to_deadline), with IME's change
// of an EI, a HALT bug's fetch, the trace, an OAM DMA copy and a VRAM DMA
// copy (held, or waiting to hold the running CPU at the next mode 0),
// which could each make a run differ, all out of the way.
// cpu_wait_step is the cycles of one step of the wait (4, 12 or 16), 0 for
// a CPU that does not wait so.
inline uint32_t cpu_wait_step() {
    if (cpu_regs.stopped || cpu_dead) return 0;
    if (cpu_regs.halted) return 4;
    // The instruction first: a running CPU is most often at some other.
    uint16_t pc = cpu_regs.PC;
    uintptr_t first = page_read_direct[pc >> 12];
    uintptr_t last = page_read_direct[static_cast<uint16_t>(pc + 2) >> 12];
    if (!first || !last) return 0;
    auto byte_at = [=](unsigned k) {
        auto at = static_cast<uint16_t>(pc + k);
        return *reinterpret_cast<const uint8_t*>((at >> 12 == pc >> 12 ? first : page_read_direct[at >> 12]) + at);
    };
    uint8_t opcode = byte_at(0);
    uint32_t step = 0;
    if (opcode == 0x18 && byte_at(1) == 0xFE) step = 12;
    else if (opcode == 0xC3 && byte_at(1) == (pc & 0xFF) && byte_at(2) == pc >> 8) step = 16;
    if (!step || cpu_regs.halt_bug || ei_pending || trace_countdown > 0 || oam_dma_running() ||
        vram_dma_holds_cpu() || hdma_state == HDMA_HBLANK)
        return 0;
    return step;
}
// The end of the wait's first step that ends at or after target.
inline uint32_t cpu_wait_end(uint32_t target, uint32_t step) {
    if (step == 4) return cpu_sleep_end(target);
    uint32_t now = cpu_regs.cycle_counter;
    return cycle_reached(now, target) ? now : now + (target - now + step - 1) / step * step;
}
// Whether nothing reaches the waiting CPU by `end`, the end of a step: no
// request enabled in IE, no press noted, no device's event.
inline bool cpu_could_wait_to(uint32_t end) {
    if (joypad_new_presses || cpu_requested_interrupts()) return false;
    return !cpu_timer_due(end) && !cpu_serial_due(end) && !cpu_dma_byte_due(end);
}
// The end of a line the CPU waited through whole while the timer neither
// counted nor reloaded and no serial transfer ran: cpu_line_end less what
// those move, the timer's counter base and the cartridge clock moving on by
// the line.  The wait left the CPU's counter a line on from where the line
// found it, and the line's end takes the line off again: it stands where it
// was.
inline void cpu_line_waited(uint32_t line_length) {
    system_counter_base = static_cast<uint16_t>(system_counter_base + line_length);
    rtc_emulated_cycles += line_length >> speed_shift;
}
