// The timer and divider: the TIMA step and its overflow, the catch-up of a
// halted or stopped CPU, the DIV and TAC writes.  The per-instruction tick
// is inline in timer.h.
#include "cpu/timer.h"

#include "cpu/cpu.h"

uint8_t div_counter;
int32_t timer_countdown;
uint32_t timer_period;

// Cycles per TIMA step by TAC bits 1..0.
static constexpr uint32_t period_by_tac[4] = {1024, 16, 64, 256};

static void timer_overflow() {
    io_regs[IO_TIMA] = io_regs[IO_TMA];
    request_interrupt(INT_TIMER, 0x0050);
}

void timer_step() {
    io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + 1);
    if (io_regs[IO_TIMA] == 0) timer_overflow();
    timer_countdown += static_cast<int32_t>(timer_period);
}

// The whole slice counts as one update: DIV steps at most once, and TIMA
// moves by the number of whole periods in it; an overflow reloads TMA and
// drops the steps beyond it.  The countdown restarts at a full period.
void timer_catch_up(int32_t elapsed) {
    if (elapsed < 0) return;
    timer_divider_step(static_cast<uint32_t>(elapsed));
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

void timer_tac_write(uint8_t value) {
    io_regs[IO_TAC] = value;
    timer_period = period_by_tac[value & 3];
    timer_countdown = 0;
}

void timer_clear_state() {
    div_counter = 0;
    timer_countdown = 0;
    timer_period = 0;
}
