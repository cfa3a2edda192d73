// The execution loop: fetch, optional trace line, dispatch, and the steps
// that end an instruction (interrupt check, timer tick, the delayed IME
// change of EI, DI and RETI, leaving on HALT or STOP); interrupt request,
// service and entry; the sleep of a halted or stopped CPU; the joypad
// presses the input notes, taken as each slice starts.
#include <bit>

#include "cpu/cpu_ops.h"
#include "cpu/timer.h"
#include "input/joypad.h"
#include "memory/stores.h"

uint8_t cpu_attention;
uint32_t cpu_run_target;

namespace {

// The five sources; bits 5..7 of IF and IE take no part.
constexpr uint8_t INTERRUPT_SOURCES = INT_VBLANK | INT_STAT | INT_TIMER | INT_SERIAL | INT_JOYPAD;

void service_interrupt(uint8_t bit, uint16_t vector) {
    cpu_regs.halted = 0;
    io_regs[IO_IF] = static_cast<uint8_t>(io_regs[IO_IF] & ~bit);
    cpu_enter_interrupt(vector);
    ime = 0;
}

// The lowest pending bit wins: VBlank 0x40, STAT 0x48, Timer 0x50, Serial
// 0x58, Joypad 0x60.
void service_first(uint8_t pending) {
    int index = std::countr_zero(pending);
    service_interrupt(static_cast<uint8_t>(1 << index), static_cast<uint16_t>(0x40 + 8 * index));
}

// The requests the interrupt check would service now.
inline uint8_t due_interrupts() {
    return ime ? static_cast<uint8_t>(io_regs[IO_IF] & ie_register & INTERRUPT_SOURCES) : 0;
}

inline void check_interrupts() {
    if (uint8_t pending = due_interrupts()) service_first(pending);
}

// An interrupt due now is serviced at the end of the next instruction, as
// after any instruction: attention, with the deadline at the end of that
// instruction (no later than the timer's own, which is at least a cycle
// away, and the target).  Past the target the next instruction is the next
// slice's, whose start looks again.
void check_after_next_instruction() {
    if (cpu_regs.cycle_counter < cpu_run_target && due_interrupts()) {
        cpu_attention = 1;
        timer_deadline = cpu_regs.cycle_counter + 1;
    }
}

// The end of an instruction that raised cpu_attention, with every step in
// its place.  DI clears IME only now, after its own interrupt check; EI and
// RETI set it only now, so the earliest interrupt comes after the next
// instruction.  An undefined opcode has no end-of-instruction steps.
bool finish_special_instruction() {
    if (cpu_dead) return true;
    cpu_attention = 0;
    bool halting = cpu_regs.halted;  // the instruction was HALT: its count is one tick
    check_interrupts();
    if (halting) timer_settle_one(cpu_regs.cycle_counter);
    else timer_settle(cpu_regs.cycle_counter);
    if (di_pending) {
        di_pending = 0;
        ime = 0;
    }
    if (ei_pending) {
        ime = 1;
        ei_pending = 0;
        check_after_next_instruction();
    }
    return cpu_regs.halted || cpu_regs.stopped;
}

// HALT ends when an interrupt is both requested and enabled, whatever IME
// holds, as on the console: with IME 1 it is serviced as usual, with IME 0
// the CPU goes on after HALT.
void wake_on_request() {
    if (cpu_regs.halted && (io_regs[IO_IF] & ie_register & INTERRUPT_SOURCES)) {
        cpu_regs.halted = 0;
        check_interrupts();
    }
}

// A halted or stopped CPU sleeps through the slice: the timer catches up and
// the counter jumps to the target.  A request made meanwhile ends HALT, so
// the CPU resumes in this slice (request found on entry) or the next one
// (request made by the catch-up).  A dead CPU does nothing at all.
// True when instructions are to run in this slice after all.
bool sleep_slice(uint32_t target) {
    if (!cpu_dead) {
        wake_on_request();
        if (!cpu_regs.halted && !cpu_regs.stopped) return true;
        timer_catch_up(static_cast<int32_t>(target - cpu_regs.cycle_counter));
    }
    cpu_regs.cycle_counter = target;
    if (!cpu_dead) wake_on_request();
    return false;
}

// The opcode at PC, as bus_read8 reads it, but with the handler call out of
// line, where it takes PC itself: the loop sets up nothing for it.
[[gnu::noinline]] uint8_t fetch_through_handler() { return page_read_table[cpu_regs.PC >> 12](cpu_regs.PC); }

inline uint8_t fetch_opcode() {
    uintptr_t pc = cpu_regs.PC;
    if (uintptr_t direct = page_read_direct[pc >> 12]) [[likely]] return *reinterpret_cast<const uint8_t*>(direct + pc);
    return fetch_through_handler();
}

// One instruction after another until the target, with a single test per
// instruction: the counter against timer_deadline.  The timer is settled when
// the counter reaches its deadline (timer.h), and an instruction that needs
// the full end-of-instruction steps raises cpu_attention, which drops the
// deadline to 0.  The others need no interrupt check of their own: with IME
// 1 a request whose IE bit is set is serviced the moment it is made
// (request_interrupt), so an interrupt becomes due between two checks only
// when IME, IF or IE change.  EI and RETI look again after the next
// instruction, a write to IF or IE raises attention (cpu_interrupts_changed),
// and one made due between slices is looked for at the end of the slice's
// first instruction.  Only the input poll (between slices) and the trace
// itself change trace_countdown, so a slice that starts with it at 0 runs
// without the trace test.  The loop is kept out of cpu_run, so that a
// sleeping CPU's slice does not pay for the registers it holds, and tests at
// its foot (if, then do-while), which spares a jump per instruction.
template <bool traced>
[[gnu::noinline]] void run_instructions(uint32_t target) {
    cpu_attention = 0;  // raised between slices: the entry check covers it
    timer_slice_begin(cpu_regs.cycle_counter, target);
    check_after_next_instruction();
    for (;;) {
        if (cpu_regs.cycle_counter < timer_deadline) {
            do {
                uint8_t opcode = fetch_opcode();
                if (traced && trace_countdown > 0) cpu_trace_line(opcode);
                base_opcode_table[opcode]();
            } while (cpu_regs.cycle_counter < timer_deadline);
        }
        if (cpu_attention) {
            if (finish_special_instruction()) break;
        } else if (cpu_regs.cycle_counter < target) {
            timer_settle(cpu_regs.cycle_counter);
        } else {
            break;
        }
    }
    timer_slice_end(cpu_regs.cycle_counter);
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
    if (pressed & rows) request_interrupt(INT_JOYPAD, 0x0060);
}

}  // namespace

void cpu_run(uint32_t target) {
    if (joypad_new_presses) [[unlikely]]
        take_joypad_presses();
    if ((cpu_regs.halted | cpu_regs.stopped | cpu_dead) && !sleep_slice(target)) return;
    cpu_run_target = target;
    if (trace_countdown > 0) [[unlikely]]
        run_instructions<true>(target);
    else
        run_instructions<false>(target);
}

void cpu_enter_interrupt(uint16_t vector) {
    cpu_regs.SP = static_cast<uint16_t>(cpu_regs.SP - 2);
    cpu_regs.halted = 0;
    bus_write16(cpu_regs.SP, cpu_regs.PC);
    cpu_regs.PC = vector;
}

// With IME 1 and the source enabled the CPU is redirected at the moment of
// the request; otherwise the request waits in IF.  A dead CPU takes no
// interrupt: entering one would push into memory every frame.
void request_interrupt(uint8_t bit, uint16_t vector) {
    io_regs[IO_IF] = static_cast<uint8_t>(io_regs[IO_IF] | bit);
    if (ime && (ie_register & bit) && !cpu_dead) service_interrupt(bit, vector);
}

void cpu_interrupts_changed() {
    if (due_interrupts()) cpu_raise_attention();
}
