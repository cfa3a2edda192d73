// The serial port with nothing connected: a transfer on the internal clock
// ends after its eight bit times with 0xFF received, SC bit 7 clear and the
// serial interrupt requested; one on the external clock never ends.  Run by
// code, in both speeds, through the interrupt and through HALT.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "cpu/serial.h"
#include "cpu/timer.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

// LD A,sc; LDH (SC),A; JR to itself.  The write happens at cycle 8.
std::vector<uint8_t> start_transfer(uint8_t sc) { return {0x3E, sc, 0xE0, 0x02, 0x18, 0xFE}; }
constexpr uint32_t WRITE_AT = 8;

struct transfer_case {
    const char* name;
    bool colour;
    uint32_t speed_shift;
    uint8_t sc;
    uint32_t cycles;  // until the transfer ends; 0 for never
};

const transfer_case transfer_cases[] = {
    {"internal clock", false, 0, 0x81, SERIAL_TRANSFER_CYCLES},
    {"internal clock, unused bits set", false, 0, 0xFF, SERIAL_TRANSFER_CYCLES},
    {"double speed: the same cycles, half the time", true, 1, 0x81, SERIAL_TRANSFER_CYCLES},
    {"colour model's fast clock", true, 0, 0x83, SERIAL_FAST_TRANSFER_CYCLES},
    {"no fast clock on the monochrome model", false, 0, 0x83, SERIAL_TRANSFER_CYCLES},
    {"external clock waits for good", false, 0, 0x80, 0},
    {"bit 7 clear starts nothing", false, 0, 0x01, 0},
};

TEST(Serial, TransferEndsWithNothingReceived) {
    for (const transfer_case& c : transfer_cases) {
        SCOPED_TRACE(c.name);
        cpu_boot(start_transfer(c.sc), c.colour);
        speed_shift = c.speed_shift;
        io_regs[IO_SB] = 0x42;
        io_regs[IO_IF] = 0;
        uint32_t end = c.cycles ? WRITE_AT + c.cycles : 100000;
        run_to(end - 12);  // stops within one JR (12 cycles) past the target
        EXPECT_EQ(io_regs[IO_SB], 0x42);
        EXPECT_EQ(io_regs[IO_SC], c.sc);
        EXPECT_EQ(io_regs[IO_IF], 0);
        run_to(end + 12);
        if (!c.cycles) continue;
        EXPECT_EQ(io_regs[IO_SB], 0xFF);
        EXPECT_EQ(io_regs[IO_SC], c.sc & 0x7F);
        EXPECT_EQ(io_regs[IO_IF], INT_SERIAL);
        EXPECT_EQ(serial_cycles_left, 0u);
    }
}

// A game may call a transfer off by clearing SC bit 7; a new one restarts
// the count.
TEST(Serial, WriteToScRestartsOrCallsOff) {
    cpu_boot();
    bus_write8(0xFF02, 0x81);
    timer_catch_up(1000);
    EXPECT_EQ(serial_cycles_left, SERIAL_TRANSFER_CYCLES - 1000);
    bus_write8(0xFF02, 0x81);
    EXPECT_EQ(serial_cycles_left, SERIAL_TRANSFER_CYCLES);
    bus_write8(0xFF02, 0x01);
    timer_catch_up(SERIAL_TRANSFER_CYCLES);
    EXPECT_EQ(io_regs[IO_IF] & INT_SERIAL, 0);
}

// With IME 1 the handler at 0x0058 is entered at the end of the transfer.
TEST(Serial, InterruptIsServicedAt0058) {
    cpu_boot(start_transfer(0x81));
    ie_register = INT_SERIAL;
    ime = 1;
    run_to(WRITE_AT + SERIAL_TRANSFER_CYCLES + 12);
    EXPECT_GE(cpu_regs.PC, 0x0058);
    EXPECT_LT(cpu_regs.PC, 0x0060);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 4) << "pushed from the JR loop";
    EXPECT_EQ(io_regs[IO_IF] & INT_SERIAL, 0);
}

// A CPU halted to wait for the transfer wakes when it ends, with IME 0 (the
// code after HALT runs) as with IME 1 (the handler runs).
TEST(Serial, HaltedCpuWakesAtTheEnd) {
    for (uint8_t master : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "IME " << int(master));
        // LD A,0x81; LDH (SC),A; HALT; INC B; JR to itself.
        cpu_boot({0x3E, 0x81, 0xE0, 0x02, 0x76, 0x04, 0x18, 0xFE});
        ie_register = INT_SERIAL;
        ime = master;
        uint32_t lines = 0;
        do {
            cpu_regs.cycle_counter = 0;
            for (uint32_t target : {204u, 285u, 456u}) run_to(target);
            ++lines;
        } while (cpu_regs.halted && lines < 100);
        EXPECT_EQ(lines, (WRITE_AT + SERIAL_TRANSFER_CYCLES + 455) / 456) << "woken in the line the transfer ends";
        if (master) {
            EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 5);
        } else {
            cpu_regs.cycle_counter = 0;
            run_to(456);
            EXPECT_EQ(cpu_regs.B, 1);
        }
    }
}

}  // namespace
