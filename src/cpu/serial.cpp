// The serial port's transfer: started by SC, its bits counted on the edges
// of the serial clock up to whatever cycle looks at it, ended with the byte
// nobody sent and the serial interrupt.
#include "cpu/serial.h"

#include "cpu/cpu.h"
#include "cpu/cpu_ops.h"
#include "cpu/timer.h"
#include "memory/rom.h"
#include "memory/stores.h"

uint8_t serial_bits_left;
uint32_t serial_synced_at;
uint32_t serial_event_at;
uint8_t serial_sent[SERIAL_SENT_RING];
uint32_t serial_sent_count;

namespace {

// The serial clock's period in CPU cycles: bit 8 of the counter falls every
// 512, bit 3 every 16.
uint32_t serial_period() { return cart_colour_mode() && (io_regs[IO_SC] & 0x02) ? 16u : 512u; }

// The first falling edge of the clock after cycle after.
uint32_t next_edge(uint32_t after) { return system_counter_next_fall(after, serial_period()); }

// Falling edges of the clock in (after, now].
uint32_t edges_between(uint32_t after, uint32_t now) {
    uint32_t first = next_edge(after);
    if (!cycle_reached(now, first)) return 0;
    return (now - first) / serial_period() + 1;
}

void transfer_done() {
    serial_bits_left = 0;
    io_regs[IO_SB] = 0xFF;
    io_regs[IO_SC] = static_cast<uint8_t>(io_regs[IO_SC] & 0x7F);
    request_interrupt(INT_SERIAL);
}

}  // namespace

void serial_plan_event() {
    if (serial_bits_left) serial_event_at = next_edge(serial_synced_at) + (serial_bits_left - 1u) * serial_period();
}

void serial_sync(uint32_t now) {
    if (!serial_bits_left) return;
    uint32_t edges = edges_between(serial_synced_at, now);
    serial_synced_at = now;
    if (edges >= serial_bits_left) transfer_done();
    else serial_bits_left = static_cast<uint8_t>(serial_bits_left - edges);
}

void serial_counter_reset(uint32_t now) {
    serial_sync(now);
    if (serial_bits_left && (system_counter(now) & (serial_period() >> 1)) && --serial_bits_left == 0)
        transfer_done();
}

void serial_control_write(uint32_t now, uint8_t value) {
    serial_sync(now);
    if (value & 0x80) serial_sent[serial_sent_count++ % SERIAL_SENT_RING] = io_regs[IO_SB];
    io_regs[IO_SC] = value;
    serial_bits_left = (value & 0x81) == 0x81 ? 8 : 0;
    serial_synced_at = now;
    serial_plan_event();
    cpu_events_changed();
}

// With no transfer running the two times are not looked at: they are set
// afresh as one starts.
void serial_line_end(uint32_t now, uint32_t line_length) {
    if (!serial_bits_left) return;
    serial_sync(now);
    serial_synced_at -= line_length;
    serial_event_at -= line_length;
}

void serial_clear_state() {
    serial_sent_count = 0;
    serial_bits_left = 0;
    serial_synced_at = serial_event_at = 0;
}
