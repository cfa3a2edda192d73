// The timer and divider: the tick with the DIV and TIMA steps and the
// overflow, the catch-up of a halted or stopped CPU, the DIV and TAC writes
// and the DIV read, and the settlements by which a running slice ticks many
// instructions at once.  The serial port's transfer clock is counted in the
// same settlements, so that its end needs no test of its own per instruction.
#include "cpu/timer.h"

#include <algorithm>

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/serial.h"
#include "memory/stores.h"

uint8_t div_counter;
int32_t timer_countdown;
uint32_t timer_period;
uint32_t timer_deadline;
static uint32_t settled_at;   // cycle_counter up to which the timer has ticked
static uint32_t slice_target;
static uint8_t in_slice;
// TAC bit 2 as it stood over the cycles not yet ticked: the write handler
// may store a new TAC before it tells the timer.
static uint8_t settled_counting;

// Cycles per TIMA step by TAC bits 1..0.
static constexpr uint32_t period_by_tac[4] = {1024, 16, 64, 256};

static void timer_overflow() {
    io_regs[IO_TIMA] = io_regs[IO_TMA];
    request_interrupt(INT_TIMER, 0x0050);
}

// DIV steps once for every wrap of its down-counter below 0: once per 256
// cycles, however many are counted at once.
static void divider_count(uint32_t elapsed) {
    uint32_t wraps = (elapsed + 255u - div_counter) >> 8;
    io_regs[IO_DIV] = static_cast<uint8_t>(io_regs[IO_DIV] + wraps);
    div_counter = static_cast<uint8_t>(div_counter - elapsed);
}

// TIMA steps once when the countdown goes negative.
static void tima_step(uint32_t elapsed) {
    timer_countdown -= static_cast<int32_t>(elapsed);
    if (timer_countdown >= 0) return;
    io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + 1);
    if (io_regs[IO_TIMA] == 0) timer_overflow();
    timer_countdown += static_cast<int32_t>(timer_period);
}

// The TIMA steps due once the countdown has gone below 0 over cycles in
// which no instruction ran: one per period up to the countdown's new value,
// which keeps the remainder towards the next step.  Each overflow reloads
// TMA and requests the interrupt, as when running, and the steps after it
// count on from TMA.  Out of line: most slices bring no step.
[[gnu::noinline]] static void tima_make_due_steps() {
    uint32_t steps = (static_cast<uint32_t>(-timer_countdown) + timer_period - 1) / timer_period;
    timer_countdown += static_cast<int32_t>(steps * timer_period);
    while (steps != 0) {
        uint32_t to_overflow = 256u - io_regs[IO_TIMA];
        if (steps < to_overflow) {
            io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + steps);
            return;
        }
        steps -= to_overflow;
        timer_overflow();
    }
}

// Every TIMA step that falls in the cycles, for a CPU that runs no
// instructions meanwhile.
static void tima_count(uint32_t elapsed) {
    timer_countdown -= static_cast<int32_t>(elapsed);
    if (timer_countdown < 0) tima_make_due_steps();
}

void timer_tick(uint32_t elapsed) {
    divider_count(elapsed);
    if (io_regs[IO_TAC] & 0x04) tima_step(elapsed);
    serial_count(elapsed);
}

// Cycles in which the CPU sleeps (HALT's own count and the slices after it)
// are counted whole: every DIV and TIMA step in them is made, TIMA counting
// as settled_counting says.
static void advance_asleep(uint32_t elapsed) {
    divider_count(elapsed);
    serial_count(elapsed);
    if (settled_counting) tima_count(elapsed);
}

// Between slices: the cycles ran with TAC as it stands.
void timer_catch_up(int32_t elapsed) {
    if (elapsed < 0) return;
    settled_counting = io_regs[IO_TAC] & 0x04;
    advance_asleep(static_cast<uint32_t>(elapsed));
}

// Read or written by a running instruction, DIV is brought up to date with
// the instructions before it first.
uint8_t timer_div_read() {
    timer_settle(cpu_regs.cycle_counter);
    return io_regs[IO_DIV];
}

void timer_div_write() {
    timer_settle(cpu_regs.cycle_counter);
    io_regs[IO_DIV] = 0;
}

// Written by a running instruction: the cycles before it are ticked first,
// with the old TAC, and the deadline moves to the end of this very
// instruction.
void timer_tac_write(uint8_t value) {
    timer_settle(cpu_regs.cycle_counter);
    io_regs[IO_TAC] = value;
    timer_period = period_by_tac[value & 3];
    timer_countdown = 0;
    timer_settle(cpu_regs.cycle_counter);  // nothing to tick: the new deadline
}

void timer_period_from_tac() { timer_period = period_by_tac[io_regs[IO_TAC] & 3]; }

// A run of instructions, each of fewer than 256 cycles, ticked at once.  DIV
// steps once for every wrap of its counter, as the ticks one by one would
// make it; TIMA steps at most once, which the deadline guarantees is all the
// run holds.
static void advance_run(uint32_t elapsed) {
    divider_count(elapsed);
    if (settled_counting) tima_step(elapsed);
    serial_count(elapsed);
}

// While TIMA counts, it steps once the cycles exceed the countdown (one
// already negative steps at the next instruction); a serial transfer ends
// once its cycles have passed; otherwise nothing is due before the slice's
// target.
static void plan_deadline() {
    settled_counting = io_regs[IO_TAC] & 0x04;
    uint32_t deadline = slice_target;
    if (settled_counting) {
        uint32_t quiet = timer_countdown < 0 ? 1u : static_cast<uint32_t>(timer_countdown) + 1u;
        deadline = std::min(deadline, settled_at + quiet);
    }
    if (serial_cycles_left) deadline = std::min(deadline, settled_at + serial_cycles_left);
    timer_deadline = cpu_attention ? 0 : deadline;
}

void timer_slice_begin(uint32_t now, uint32_t target) {
    settled_at = now;
    slice_target = target;
    in_slice = 1;
    plan_deadline();
}

void timer_settle(uint32_t now) {
    if (!in_slice) return;
    // A tick of 0 cycles is not nothing: a negative countdown would step.
    if (now != settled_at) advance_run(now - settled_at);
    settled_at = now;
    plan_deadline();
}

void timer_settle_one(uint32_t now) {
    if (now != settled_at) advance_asleep(now - settled_at);
    settled_at = now;
    plan_deadline();
}

void timer_slice_end(uint32_t now) {
    if (now != settled_at) advance_run(now - settled_at);
    in_slice = 0;
    timer_deadline = 0;
}

void timer_clear_state() {
    div_counter = 0;
    timer_countdown = 0;
    timer_period = 0;
    timer_deadline = settled_at = slice_target = 0;
    in_slice = settled_counting = 0;
}
