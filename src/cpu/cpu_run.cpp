// The execution loop: fetch, optional trace line, dispatch, and what happens
// between instructions when the loop stops at its deadline (devices brought
// up to the cycle, the delayed IME change of EI, the CPU held by a VRAM DMA
// copy, HALT's sleep to the cycle of the request that ends it, the
// interrupt dispatch, leaving at the slice's target); the end of a line;
// the joypad presses the input notes, taken as each slice starts.
#include <bit>

#include "cpu/cpu_ops.h"
#include "cpu/cpu_sleep.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/oam_bug.h"
#include "memory/rom.h"
#include "memory/rtc.h"
#include "memory/stores.h"
#include "memory/vram_dma.h"

uint8_t cpu_attention;
uint8_t cpu_slice_cut;
uint32_t cpu_run_target;
uint32_t cpu_deadline;

namespace {

// EI's change: armed by EI, then (after the next instruction) made.
enum : uint8_t { EI_NONE, EI_ARMED, EI_AFTER_NEXT };

// The earliest of limit and the devices' next requests, and with the plain
// schedule the next byte of an OAM DMA copy.
uint32_t next_event(uint32_t limit) {
    uint32_t at = limit;
    if (timer_event_due && !cycle_reached(timer_event_at, at)) at = timer_event_at;
    if (serial_bits_left && !cycle_reached(serial_event_at, at)) at = serial_event_at;
    if (cpu_dma_stepped() && !cycle_reached(oam_dma_next_byte_at(), at)) at = oam_dma_next_byte_at();
    return at;
}

// The deadline: the next request, or the end of the next instruction while
// EI's change waits for it.
void plan_deadline(uint32_t target) {
    cpu_deadline = ei_pending == EI_AFTER_NEXT ? cpu_regs.cycle_counter + 1 : next_event(target);
}

// The devices whose next request has come by now make it.
void sync_due_devices(uint32_t now) {
    if (cpu_timer_due(now)) timer_sync(now);
    if (cpu_serial_due(now)) serial_sync(now);
    if (cpu_dma_byte_due(now)) oam_dma_catch_up();
}

// 5 M-cycles: two idle, PC's high byte pushed, its low byte pushed, the jump.
// IME is cleared as it starts; the interrupt is chosen only after the high
// byte is pushed, so a push that clears its IE bit (SP 0x0000, the byte
// landing on IE) leaves none to take, and the CPU goes to 0x0000 instead.
// After `EI; HALT` with a request waiting, the HALT bug's PC is still on
// the HALT: that is the address pushed, and the HALT runs again on return.
void dispatch_interrupt() {
    ime = 0;
    ei_pending = EI_NONE;
    cpu_regs.halt_bug = 0;
    // SP is stepped in the second idle M-cycle (OAM corruption, oam_bug.h).
    if (!cart_colour_mode()) oam_bug_step(cpu_regs.SP, cpu_regs.cycle_counter + 4);
    cpu_add_cycles(8);
    cpu_regs.SP = static_cast<uint16_t>(cpu_regs.SP - 1);
    bus_write8(cpu_regs.SP, static_cast<uint8_t>(cpu_regs.PC >> 8));
    sync_due_devices(cpu_regs.cycle_counter);
    uint16_t vector = 0x0000;
    if (uint8_t pending = cpu_requested_interrupts()) {
        int index = std::countr_zero(pending);
        io_regs[IO_IF] = static_cast<uint8_t>(io_regs[IO_IF] & ~(1u << index));
        vector = static_cast<uint16_t>(0x40 + 8 * index);
    }
    cpu_write_cycle(static_cast<uint16_t>(cpu_regs.SP - 1), static_cast<uint8_t>(cpu_regs.PC));
    cpu_regs.SP = static_cast<uint16_t>(cpu_regs.SP - 1);
    cpu_add_cycles(8);
    cpu_regs.PC = vector;
}

// The counter moved on by whole M-cycles to the first at or after at, as a
// run of NOPs would meet it.
inline void advance_to(uint32_t at) {
    if (!cycle_reached(cpu_regs.cycle_counter, at)) cpu_regs.cycle_counter += (at - cpu_regs.cycle_counter + 3) & ~3u;
}

// HALT: the CPU sleeps from request to request until one is enabled in IE
// (whatever IME holds) or the slice ends.  It wakes in the M-cycle of the
// request, with nothing added, as after NOPs.  True when it woke.
bool sleep_until_request(uint32_t target) {
    while (!cpu_requested_interrupts()) {
        if (cycle_reached(cpu_regs.cycle_counter, target)) return false;
        advance_to(next_event(target));
        sync_due_devices(cpu_regs.cycle_counter);
    }
    cpu_regs.halted = 0;
    return true;
}

// The instruction after a bugged HALT: its opcode is the byte after the
// HALT, fetched with PC left on the HALT, so the instruction runs as if it
// stood at the HALT's address.  Its operands start with its own opcode
// byte, and it leaves PC one short: `HALT; INC A` increments A twice, and a
// RST pushes its own address.
void run_after_bugged_halt() {
    cpu_regs.halt_bug = 0;
    uint8_t opcode = bus_read8(static_cast<uint16_t>(cpu_regs.PC + 1));
    if (trace_countdown > 0) cpu_trace_line(opcode);
    base_opcode_table[opcode]();
}

// Between two instructions, when the counter has reached the deadline (or
// at a slice's start, after_instruction false): the devices due make their
// requests, EI's change comes after the instruction that follows it, a VRAM
// DMA copy that holds the CPU runs its blocks, a halted CPU sleeps, an
// interrupt due is dispatched.  The instruction after a bugged HALT is run
// here, and this is made again after it.  True when instructions are to
// run, with the deadline planned.
bool between_instructions(uint32_t target, bool after_instruction) {
    for (;;) {
        if (cpu_dead) {
            // The undefined opcode itself adds nothing; the slices after it pass.
            if (!after_instruction) advance_to(target);
            return false;
        }
        sync_due_devices(cpu_regs.cycle_counter);
        if (after_instruction && ei_pending) {
            if (ei_pending == EI_AFTER_NEXT) ime = 1;
            ei_pending = ei_pending == EI_ARMED ? EI_AFTER_NEXT : EI_NONE;
        }
        if (cpu_slice_cut) [[unlikely]] {
            cpu_slice_cut = 0;
            return false;
        }
        if (vram_dma_holds_cpu()) {
            bool over = vram_dma_run_held(target);
            sync_due_devices(cpu_regs.cycle_counter);
            if (!over) return false;
        }
        if (cpu_regs.stopped || (cpu_regs.halted && !sleep_until_request(target))) {
            advance_to(target);
            return false;
        }
        if (ime && cpu_requested_interrupts()) dispatch_interrupt();
        cpu_attention = 0;
        if (cycle_reached(cpu_regs.cycle_counter, target)) return false;
        // A dispatch whose push wrote HDMA5 (SP just above it) has started
        // a general VRAM DMA copy, which holds the CPU from here.
        if (vram_dma_holds_cpu()) [[unlikely]] {
            after_instruction = false;
            continue;
        }
        if (!cpu_regs.halt_bug) break;
        run_after_bugged_halt();
        after_instruction = true;
    }
    plan_deadline(target);
    return true;
}

// The common end of a slice: its target reached by a plain instruction,
// with no device's request due and no EI waiting for this instruction's
// end.  Nothing is left to do between instructions that the next slice's
// start would not do at the same cycle.
inline bool slice_simply_over(uint32_t target) {
    uint32_t now = cpu_regs.cycle_counter;
    return !cpu_attention && ei_pending == EI_NONE && cycle_reached(now, target) && !cpu_timer_due(now) &&
           !cpu_serial_due(now) && !cpu_dma_byte_due(now);
}

// The common start of a slice: a running CPU, not held by a VRAM DMA copy,
// no request it would take, no device's due, no HALT bug's fetch to make,
// the target ahead.  Only the
// deadline is to be planned.
inline bool slice_starts_plainly(uint32_t target) {
    uint32_t now = cpu_regs.cycle_counter;
    if (cpu_regs.halted | cpu_regs.stopped | cpu_regs.halt_bug | cpu_dead | hdma_hold_blocks) return false;
    if ((ime && cpu_requested_interrupts()) || cpu_timer_due(now) || cpu_serial_due(now) || cpu_dma_byte_due(now) ||
        cycle_reached(now, target))
        return false;
    cpu_attention = 0;
    plan_deadline(target);
    return true;
}

// The opcode at PC, as bus_read8 reads it, but with its slow path (HRAM,
// where the OAM DMA's wait runs, or a handler) out of line, where it takes
// PC itself: the loop sets up nothing for it.
[[gnu::noinline]] uint8_t fetch_through_handler() { return bus_read8(cpu_regs.PC); }

inline uint8_t fetch_opcode() {
    uintptr_t pc = cpu_regs.PC;
    if (uintptr_t direct = page_read_direct[pc >> 12]) [[likely]] return *reinterpret_cast<const uint8_t*>(direct + pc);
    return fetch_through_handler();
}

// One instruction after another until the deadline, with a single test per
// instruction: the counter against cpu_deadline.  The others need no
// interrupt check of their own: an interrupt becomes due only by a request
// (a device's at its event, which is the deadline, or any other, which
// raises attention), an IF or IE write, or EI and RETI, which raise
// attention as well.  Only the input poll (between slices) and the trace
// itself change trace_countdown, so a slice that starts with it at 0 runs
// without the trace test.  The loop is kept out of cpu_run, so that a
// sleeping CPU's slice does not pay for the registers it holds, and tests at
// its foot, which spares a jump per instruction.
template <bool traced>
[[gnu::noinline]] void run_instructions(uint32_t target) {
    if (!slice_starts_plainly(target) && !between_instructions(target, false)) return;
    do {
        do {
            uint8_t opcode = fetch_opcode();
            if (traced && trace_countdown > 0) cpu_trace_line(opcode);
            base_opcode_table[opcode]();
        } while (cpu_regs.cycle_counter < cpu_deadline);
    } while (!slice_simply_over(target) && between_instructions(target, true));
}

// The presses the input noted since the last slice.  Any press ends STOP; a
// press of a button in a row JOYP selects pulls its line low, which requests
// the joypad interrupt (and so ends a HALT that waits for a key).
[[gnu::noinline]] void take_joypad_presses() {
    uint8_t pressed = joypad_new_presses;
    joypad_new_presses = 0;
    cpu_regs.stopped = 0;
    uint8_t select = io_regs[IO_JOYP];
    uint8_t rows = 0;
    if (!(select & 0x20)) rows |= 0xF0;  // Start, Select, B, A
    if (!(select & 0x10)) rows |= 0x0F;  // Down, Up, Left, Right
    if (pressed & rows) request_interrupt(INT_JOYPAD);
}

}  // namespace

// Kept out of line, as the scanline is: the bench counts the CPU's share
// of the host's work as what this call takes (tools/bench.sh).
[[gnu::noinline]] void cpu_run(uint32_t target) {
    if (joypad_new_presses) [[unlikely]]
        take_joypad_presses();
    cpu_run_target = target;
    if (trace_countdown > 0) [[unlikely]]
        run_instructions<true>(target);
    else
        run_instructions<false>(target);
}

// The serial port counts on the timer's counter, so it is brought up to now
// before the timer moves the counter's base.
void cpu_line_end(uint32_t line_length) {
    uint32_t now = cpu_regs.cycle_counter;
    serial_line_end(now, line_length);
    timer_line_end(now, line_length);
    rtc_emulated_cycles += line_length >> speed_shift;
    cpu_regs.cycle_counter = now - line_length;
}

// The request waits in IF; the loop looks at it at the end of the
// instruction in progress, or as the next slice starts, and chooses the
// vector as it dispatches.
void request_interrupt(uint8_t bit) {
    io_regs[IO_IF] = static_cast<uint8_t>(io_regs[IO_IF] | bit);
    cpu_raise_attention();
}

void cpu_interrupts_changed() { cpu_raise_attention(); }

void cpu_end_slice() {
    cpu_slice_cut = 1;
    cpu_raise_attention();
}

void cpu_events_changed() {
    if (!cpu_attention) plan_deadline(cpu_run_target);
}
