// The serial port with nothing connected: a transfer on the internal clock
// ends on the eighth falling edge of the serial clock after the SC write,
// with 0xFF received, SC bit 7 clear and the serial interrupt requested; one
// on the external clock never ends.  The clock follows the system counter:
// its phase, a DIV write, double speed.  Run by code, through the interrupt
// and through HALT.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

constexpr uint32_t SLOW_BIT = 512, FAST_BIT = 16;  // cycles per bit: counter bit 8, bit 3

struct transfer_case {
    const char* name;
    bool colour;
    uint32_t speed_shift;
    uint8_t sc;
    uint16_t counter_at_write;
    uint32_t cycles;  // from the write until the transfer ends; 0 for never
};

const transfer_case transfer_cases[] = {
    {"internal clock", false, 0, 0x81, 0x0000, 8 * SLOW_BIT},
    {"internal clock, counter part way into a bit", false, 0, 0x81, 0x0164, 8 * SLOW_BIT - 0x164},
    {"internal clock, unused bits set", false, 0, 0xFF, 0x0000, 8 * SLOW_BIT},
    {"double speed: the same cycles, half the time", true, 1, 0x81, 0x0000, 8 * SLOW_BIT},
    {"colour model's fast clock", true, 0, 0x83, 0x0000, 8 * FAST_BIT},
    {"fast clock part way into a bit", true, 0, 0x83, 0x0005, 8 * FAST_BIT - 5},
    {"no fast clock on the monochrome model", false, 0, 0x83, 0x0000, 8 * SLOW_BIT},
    {"external clock waits for good", false, 0, 0x80, 0x0000, 0},
    {"bit 7 clear starts nothing", false, 0, 0x01, 0x0000, 0},
};

constexpr uint32_t WRITE_AT = 40;

TEST(Serial, TransferEndsOnTheSerialClock) {
    for (const transfer_case& c : transfer_cases) {
        SCOPED_TRACE(c.name);
        cpu_boot({}, c.colour);
        speed_shift = c.speed_shift;
        system_counter_base = static_cast<uint16_t>(c.counter_at_write - WRITE_AT);
        io_regs[IO_SB] = 0x42;
        cpu_regs.cycle_counter = WRITE_AT;
        bus_write8(0xFF02, c.sc);
        uint32_t end = WRITE_AT + (c.cycles ? c.cycles : 100000);
        cpu_regs.cycle_counter = end - 1;
        EXPECT_EQ(bus_read8(0xFF01), 0x42);
        // SC's unused bits read 1 (the colour model's bit 1 is its speed).
        uint8_t unused = c.colour ? 0x7C : 0x7E;
        EXPECT_EQ(bus_read8(0xFF02), c.sc | unused);
        EXPECT_EQ(bus_read8(0xFF0F) & INT_SERIAL, 0);
        if (!c.cycles) continue;
        cpu_regs.cycle_counter = end;
        EXPECT_EQ(bus_read8(0xFF01), 0xFF);
        EXPECT_EQ(bus_read8(0xFF02), (c.sc & 0x7F) | unused);
        EXPECT_EQ(bus_read8(0xFF0F) & INT_SERIAL, INT_SERIAL);
        EXPECT_EQ(serial_bits_left, 0);
    }
}

// A DIV write clears the counter that drives the clock: with bit 8 set at
// the write that bit falls, which shifts a bit, and the rest follow the
// cleared counter.  Started at counter 0, one bit shifted at 512, the write
// at 768 shifts the second; six more come every 512 from there.
TEST(Serial, DivWriteMovesTheSerialClock) {
    for (bool write_div : {false, true}) {
        cpu_boot();
        system_counter_base = 0;
        bus_write8(0xFF02, 0x81);
        cpu_regs.cycle_counter = 768;
        if (write_div) bus_write8(0xFF04, 0x00);
        uint32_t end = write_div ? 768 + 6 * SLOW_BIT : 8 * SLOW_BIT;
        cpu_regs.cycle_counter = end - 1;
        EXPECT_EQ(bus_read8(0xFF02) & 0x80, 0x80) << "DIV written: " << write_div;
        cpu_regs.cycle_counter = end;
        EXPECT_EQ(bus_read8(0xFF02) & 0x80, 0x00) << "DIV written: " << write_div;
    }
}

// A game may call a transfer off by clearing SC bit 7; a new one restarts
// the count of eight bits.
TEST(Serial, WriteToScRestartsOrCallsOff) {
    cpu_boot();
    system_counter_base = 0;
    bus_write8(0xFF02, 0x81);
    cpu_regs.cycle_counter = 1000;
    bus_write8(0xFF02, 0x81);
    EXPECT_EQ(serial_bits_left, 8);
    EXPECT_EQ(serial_event_at, 1024u + 7 * SLOW_BIT);
    cpu_regs.cycle_counter = 2000;
    bus_write8(0xFF02, 0x01);
    cpu_regs.cycle_counter = 10000;
    EXPECT_EQ(bus_read8(0xFF0F) & INT_SERIAL, 0);
}

// LD A,0x81; LDH (SC),A, which writes at cycle 16; then the program's own.
constexpr uint32_t CODE_WRITE_AT = 16;
std::vector<uint8_t> start_transfer(const std::vector<uint8_t>& then) {
    const uint8_t start[] = {0x3E, 0x81, 0xE0, 0x02};
    std::vector<uint8_t> code(std::size(start) + then.size());
    std::copy(std::begin(start), std::end(start), code.begin());
    std::copy(then.begin(), then.end(), code.begin() + std::size(start));
    return code;
}

// With IME 1 the handler at 0x0058 is entered at the end of the transfer.
TEST(Serial, InterruptIsDispatchedTo0058) {
    cpu_boot(start_transfer({0x18, 0xFE}));  // JR to itself
    system_counter_base = static_cast<uint16_t>(-CODE_WRITE_AT);
    ie_register = INT_SERIAL;
    ime = 1;
    run_to(CODE_WRITE_AT + 8 * SLOW_BIT + 12 + 20);
    EXPECT_GE(cpu_regs.PC, 0x0058);
    EXPECT_LT(cpu_regs.PC, 0x0060);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 4) << "pushed from the JR loop";
    EXPECT_EQ(io_regs[IO_IF] & INT_SERIAL, 0);
}

// A CPU halted to wait for the transfer wakes when it ends, in the line it
// ends in, with IME 0 (the code after HALT runs) as with IME 1 (the handler
// runs).
TEST(Serial, HaltedCpuWakesAtTheEnd) {
    for (uint8_t master : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "IME " << int(master));
        cpu_boot(start_transfer({0x76, 0x04, 0x18, 0xFE}));  // HALT; INC B; JR to itself
        system_counter_base = static_cast<uint16_t>(-CODE_WRITE_AT);
        ie_register = INT_SERIAL;
        ime = master;
        uint32_t lines = 0;
        do {
            for (uint32_t target : {204u, 285u, 456u}) run_to(target);
            cpu_line_end(456);
            ++lines;
        } while (cpu_regs.halted && lines < 100);
        EXPECT_EQ(lines, (CODE_WRITE_AT + 8 * SLOW_BIT + 455) / 456) << "woken in the line the transfer ends";
        if (master) {
            EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 5);
        } else {
            EXPECT_EQ(cpu_regs.B, 1);
        }
    }
}

}  // namespace
