// The timer and divider from the system counter: TIMA's steps on the falling
// edges of the selected counter bit (while TAC enables it), counted in bulk
// from the last cycle they were brought up to; the overflow with its M-cycle
// of 0 and the reload after it; the edges that DIV and TAC writes make; and
// the cycle of the next interrupt request, which the CPU loop waits for.
//
// Times are cycles of the current line, compared by their difference, so
// that they stay right across the line's end, where they all move back.
#include "cpu/timer.h"

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/serial.h"
#include "memory/rom.h"
#include "memory/stores.h"

uint16_t system_counter_base;
uint32_t tima_synced_at;
uint8_t tima_reload_state;
uint32_t tima_reload_at;
uint8_t timer_event_due;
uint32_t timer_event_at;

namespace {

// An M-cycle: the reload comes one after the overflow, and the window in
// which TIMA and TMA writes meet the reload lasts one more.
constexpr uint32_t M_CYCLE = 4;

// Cycles per TIMA step by TAC bits 1..0: the counter bit that TIMA counts on
// is 9, 3, 5 or 7, which falls once every 1024, 16, 64 or 256 cycles.
constexpr uint32_t period_by_tac[4] = {1024, 16, 64, 256};

inline uint32_t timer_period() { return period_by_tac[io_regs[IO_TAC] & 3]; }
inline bool timer_enabled() { return (io_regs[IO_TAC] & 0x04) != 0; }

// The AND of the enable bit and the selected counter bit at cycle now.
inline bool tima_input(uint32_t now) { return timer_enabled() && (system_counter(now) & (timer_period() >> 1)); }

// One step at cycle at; from 0xFF it overflows, and TIMA reads 0 until the
// reload an M-cycle later.
void tima_step(uint32_t at) {
    io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + 1);
    if (io_regs[IO_TIMA] != 0) return;
    tima_reload_state = TIMA_RELOAD_PENDING;
    tima_reload_at = at + M_CYCLE;
}

// The reload and the end of its window, when now has reached them.
void settle_reload(uint32_t now) {
    if (tima_reload_state == TIMA_RELOAD_PENDING && cycle_reached(now, tima_reload_at)) {
        io_regs[IO_TIMA] = io_regs[IO_TMA];
        tima_reload_state = TIMA_RELOAD_DONE;
        request_interrupt(INT_TIMER);
    }
    if (tima_reload_state == TIMA_RELOAD_DONE && cycle_reached(now, tima_reload_at + M_CYCLE))
        tima_reload_state = TIMA_RELOAD_NONE;
}

// The first falling edge of the selected bit after cycle after.
inline uint32_t next_edge(uint32_t after) { return system_counter_next_fall(after, timer_period()); }

// The steps in (tima_synced_at, now], all at once up to an overflow, which
// is taken at its own edge so that its reload falls at the right cycle.
void count_steps(uint32_t now) {
    for (;;) {
        settle_reload(now);
        if (!timer_enabled()) break;
        uint32_t first = next_edge(tima_synced_at);
        if (!cycle_reached(now, first)) break;
        uint32_t period = timer_period();
        uint32_t steps = (now - first) / period + 1;
        uint32_t to_overflow = 256u - io_regs[IO_TIMA];
        if (steps < to_overflow) {
            io_regs[IO_TIMA] = static_cast<uint8_t>(io_regs[IO_TIMA] + steps);
            break;
        }
        uint32_t overflow = first + (to_overflow - 1) * period;
        io_regs[IO_TIMA] = 0xFF;
        tima_step(overflow);
        tima_synced_at = overflow;
    }
    tima_synced_at = now;
}

}  // namespace

void timer_plan_event() {
    if (tima_reload_state == TIMA_RELOAD_PENDING) {
        timer_event_due = 1;
        timer_event_at = tima_reload_at;
    } else if (timer_enabled()) {
        timer_event_due = 1;
        uint32_t overflow = next_edge(tima_synced_at) + (255u - io_regs[IO_TIMA]) * timer_period();
        timer_event_at = overflow + M_CYCLE;
    } else {
        timer_event_due = 0;
    }
}

void timer_sync(uint32_t now) {
    count_steps(now);
    timer_plan_event();
}

// The changes a register write makes to the timer's event reach the CPU
// loop's deadline at once.
static void timer_written() {
    timer_plan_event();
    cpu_events_changed();
}

void timer_start(uint32_t now, bool colour) {
    system_counter_base = static_cast<uint16_t>((colour ? 0x0000 : 0xABCC) - now);
    tima_synced_at = now;
    tima_reload_state = TIMA_RELOAD_NONE;
    timer_plan_event();
}

uint8_t timer_div_read(uint32_t now) { return static_cast<uint8_t>(system_counter(now) >> 8); }

uint8_t timer_tima_read(uint32_t now) {
    timer_sync(now);
    return io_regs[IO_TIMA];
}

// The counter to 0: a selected bit that was 1 falls, and TIMA steps.  The
// serial clock, driven by the same counter, is told first.
void timer_counter_reset(uint32_t now) {
    count_steps(now);
    serial_counter_reset(now);
    bool was_high = tima_input(now);
    system_counter_base = static_cast<uint16_t>(-now);
    if (was_high) tima_step(now);
    serial_plan_event();
    timer_written();
}

// In the M-cycle of 0 after an overflow a write takes TIMA's place and calls
// off the reload and its interrupt; in the M-cycle of the reload the reload
// wins.
void timer_tima_write(uint32_t now, uint8_t value) {
    count_steps(now);
    if (tima_reload_state == TIMA_RELOAD_PENDING) tima_reload_state = TIMA_RELOAD_NONE;
    if (tima_reload_state != TIMA_RELOAD_DONE) io_regs[IO_TIMA] = value;
    timer_written();
}

// TMA written in the reload's M-cycle is what the reload copies.
void timer_tma_write(uint32_t now, uint8_t value) {
    count_steps(now);
    io_regs[IO_TMA] = value;
    if (tima_reload_state == TIMA_RELOAD_DONE) io_regs[IO_TIMA] = value;
    timer_written();
}

// TAC changes the selected bit and the enable together: an input that was 1
// and is 0 after the write is a falling edge.  The colour console's timer
// does not count when it is disabled that way, only when the bit changes.
void timer_tac_write(uint32_t now, uint8_t value) {
    count_steps(now);
    bool was_high = tima_input(now);
    io_regs[IO_TAC] = value;
    if (was_high && !tima_input(now) && (timer_enabled() || !cart_colour_mode())) tima_step(now);
    timer_written();
}

// A timer that neither counts nor reloads has nothing to count up to now,
// and none of its times is looked at until a register write sets them
// afresh (count_steps, timer_plan_event): only the counter's base moves.
void timer_line_end(uint32_t now, uint32_t line_length) {
    if (timer_event_due || tima_reload_state != TIMA_RELOAD_NONE) timer_sync(now);
    system_counter_base = static_cast<uint16_t>(system_counter_base + line_length);
    if (!timer_event_due && tima_reload_state == TIMA_RELOAD_NONE) return;
    tima_synced_at -= line_length;
    tima_reload_at -= line_length;
    timer_event_at -= line_length;
}

void timer_clear_state() {
    system_counter_base = 0;
    tima_synced_at = tima_reload_at = timer_event_at = 0;
    tima_reload_state = TIMA_RELOAD_NONE;
    timer_event_due = 0;
}
