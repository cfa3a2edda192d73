// The timer and divider: the tick with the DIV and TIMA steps and the
// overflow, the catch-up of a halted or stopped CPU, the DIV and TAC writes,
// and the deadline up to which a running slice goes without a tick.
#include "cpu/timer.h"

#include <algorithm>

#include "cpu/cpu.h"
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

// DIV steps when the subtraction wraps, at most once however many cycles.
static void divider_step(uint32_t elapsed) {
    uint8_t before = div_counter;
    auto after = static_cast<uint8_t>(before - elapsed);
    if (after > before) io_regs[IO_DIV] = static_cast<uint8_t>(io_regs[IO_DIV] + 1);
    div_counter = after;
}

static void advance(uint32_t elapsed, bool counting) {
    divider_step(elapsed);
    if (!counting) return;
    timer_countdown -= static_cast<int32_t>(elapsed);
    if (timer_countdown >= 0) return;
    io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + 1);
    if (io_regs[IO_TIMA] == 0) timer_overflow();
    timer_countdown += static_cast<int32_t>(timer_period);
}

void timer_tick(uint32_t elapsed) { advance(elapsed, io_regs[IO_TAC] & 0x04); }

// The whole slice counts as one update: DIV steps at most once, and TIMA
// moves by the number of whole periods in it; an overflow reloads TMA and
// drops the steps beyond it.  The countdown restarts at a full period.
void timer_catch_up(int32_t elapsed) {
    if (elapsed < 0) return;
    divider_step(static_cast<uint32_t>(elapsed));
    if (!(io_regs[IO_TAC] & 0x04)) return;
    timer_countdown -= elapsed;
    if (timer_countdown >= 0) return;
    uint32_t steps = static_cast<uint32_t>(elapsed) / timer_period;
    auto stepped = static_cast<uint8_t>(io_regs[IO_TIMA] + steps);
    if (stepped >= io_regs[IO_TIMA]) io_regs[IO_TIMA] = stepped;
    else timer_overflow();
    timer_countdown = static_cast<int32_t>(timer_period);
}

void timer_div_write() { io_regs[IO_DIV] = 0; }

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

// Settlements come at least this often, so that no more than 255 cycles are
// ever ticked at once (the longest instruction takes 24).
constexpr uint32_t MAX_QUIET_CYCLES = 232;

// DIV steps once the cycles exceed div_counter, TIMA once they exceed the
// countdown; a countdown already negative steps at the next instruction.
static void plan_deadline() {
    settled_counting = io_regs[IO_TAC] & 0x04;
    uint32_t quiet = std::min<uint32_t>(div_counter + 1u, MAX_QUIET_CYCLES);
    if (settled_counting)
        quiet = std::min<uint32_t>(quiet, timer_countdown < 0 ? 1u : static_cast<uint32_t>(timer_countdown) + 1u);
    timer_deadline = std::min(slice_target, settled_at + quiet);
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
    if (now != settled_at) advance(now - settled_at, settled_counting);
    settled_at = now;
    plan_deadline();
}

void timer_slice_end(uint32_t now) {
    timer_settle(now);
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
