// The execution loop: fetch, optional trace line, dispatch, and the steps
// that end every instruction (interrupt check, timer tick, the delayed IME
// change of EI, DI and RETI, leaving on HALT or STOP); interrupt request,
// service and entry; the sleep of a halted or stopped CPU.
#include <bit>

#include "cpu/cpu_ops.h"
#include "cpu/timer.h"
#include "memory/stores.h"

uint8_t cpu_attention;
uint32_t cpu_run_target;

namespace {

// Serial (bit 3) is never serviced and blocks nothing; bits 5..7 take no part.
constexpr uint8_t SERVICED_INTERRUPTS = INT_VBLANK | INT_STAT | INT_TIMER | INT_JOYPAD;
// Any requested and enabled source ends HALT, Serial included.
constexpr uint8_t WAKING_INTERRUPTS = 0x1F;

void service_interrupt(uint8_t bit, uint16_t vector) {
    cpu_regs.halted = 0;
    io_regs[IO_IF] = static_cast<uint8_t>(io_regs[IO_IF] & ~bit);
    cpu_enter_interrupt(vector);
    ime = 0;
}

// The lowest pending bit wins: VBlank 0x40, STAT 0x48, Timer 0x50, Joypad 0x60.
void service_first(uint8_t pending) {
    int index = std::countr_zero(pending);
    service_interrupt(static_cast<uint8_t>(1 << index), static_cast<uint16_t>(0x40 + 8 * index));
}

inline void check_interrupts() {
    if (!ime) return;
    auto pending = static_cast<uint8_t>(io_regs[IO_IF] & ie_register & SERVICED_INTERRUPTS);
    if (pending) service_first(pending);
}

// The end of EI, DI, RETI, HALT, STOP or an undefined opcode, with every
// step in its place.  DI clears IME only now, after its own interrupt check;
// EI and RETI set it only now, so the earliest interrupt comes after the next
// instruction.  An undefined opcode has no end-of-instruction steps.
bool finish_special_instruction(uint32_t cycles_before) {
    if (cpu_dead) return true;
    cpu_attention = 0;
    check_interrupts();
    timer_settle(cycles_before);                // the instructions before this one
    timer_settle(cpu_regs.cycle_counter);       // this one: HALT's may be long
    if (di_pending) {
        di_pending = 0;
        ime = 0;
    }
    if (ei_pending) {
        ime = 1;
        ei_pending = 0;
    }
    return cpu_regs.halted || cpu_regs.stopped;
}

// HALT ends when an interrupt is both requested and enabled, whatever IME
// holds, as on the console: with IME 1 it is serviced as usual, with IME 0
// the CPU goes on after HALT.
void wake_on_request() {
    if (cpu_regs.halted && (io_regs[IO_IF] & ie_register & WAKING_INTERRUPTS)) {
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

// One instruction after another until the target.  The common end of an
// instruction is the interrupt check alone: the rare instructions raise
// cpu_attention for the full steps, and the timer is ticked when the counter
// reaches its deadline (timer.h).  Only the input poll (between slices) and
// the trace itself change trace_countdown, so a slice that starts with it at
// 0 runs without the trace test.
template <bool traced>
void run_instructions(uint32_t target) {
    timer_slice_begin(cpu_regs.cycle_counter, target);
    for (;;) {
        while (cpu_regs.cycle_counter < timer_deadline) {
            uint8_t opcode = bus_read8(cpu_regs.PC);
            uint32_t cycles_before = cpu_regs.cycle_counter;
            if (traced && trace_countdown > 0) cpu_trace_line(opcode);
            base_opcode_table[opcode]();
            if (cpu_attention) [[unlikely]] {
                if (finish_special_instruction(cycles_before)) {
                    timer_slice_end(cpu_regs.cycle_counter);
                    return;
                }
            } else {
                check_interrupts();
            }
        }
        if (cpu_regs.cycle_counter >= target) break;
        timer_settle(cpu_regs.cycle_counter);
    }
    timer_slice_end(cpu_regs.cycle_counter);
}

}  // namespace

void cpu_run(uint32_t target) {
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

void cpu_joypad_pressed() { cpu_regs.stopped = 0; }
