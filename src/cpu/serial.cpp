// The serial port's transfer: started by SC, counted down by the timer's
// settlements (timer.cpp), ended with the byte nobody sent and the serial
// interrupt.
#include "cpu/serial.h"

#include "cpu/cpu.h"
#include "cpu/timer.h"
#include "memory/rom.h"
#include "memory/stores.h"

uint32_t serial_cycles_left;

// The cycles before the writing instruction are counted first, with the
// transfer as it stood; the second settlement only sets the new deadline.
void serial_control_write(uint8_t value) {
    timer_settle(cpu_regs.cycle_counter);
    serial_cycles_left = 0;
    if ((value & 0x81) == 0x81)
        serial_cycles_left = cart_colour_mode() && (value & 0x02) ? SERIAL_FAST_TRANSFER_CYCLES : SERIAL_TRANSFER_CYCLES;
    timer_settle(cpu_regs.cycle_counter);
}

void serial_count_down(uint32_t elapsed) {
    if (elapsed < serial_cycles_left) {
        serial_cycles_left -= elapsed;
        return;
    }
    serial_cycles_left = 0;
    io_regs[IO_SB] = 0xFF;
    io_regs[IO_SC] = static_cast<uint8_t>(io_regs[IO_SC] & 0x7F);
    request_interrupt(INT_SERIAL, 0x0058);
}

void serial_clear_state() { serial_cycles_left = 0; }
