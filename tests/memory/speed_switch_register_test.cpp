// KEY1's speed bit survives writes: a game prepares each switch by writing 1
// and then executes STOP, in both directions; it reads the speed back in
// bit 7 to know which way to switch.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

void prepare_and_stop() {
    bus_write8(0xFF4D, 0x01);
    bus_write8(0xC000, 0x10);  // STOP
    bus_write8(0xC001, 0x00);  // NOP
    cpu_regs.PC = 0xC000;
    cpu_regs.cycle_counter = 0;
    cpu_run(4);
}

TEST(SpeedSwitchRegister, WritingKey1KeepsTheCurrentSpeed) {
    boot_blank(0x00, true);
    prepare_and_stop();
    EXPECT_EQ(speed_shift, 1u);
    EXPECT_EQ(io_regs[IO_KEY1], 0x80);

    bus_write8(0xFF4D, 0x01);
    EXPECT_EQ(io_regs[IO_KEY1], 0x81) << "bit 7 is the speed, not what was written";
    EXPECT_EQ(bus_read8(0xFF4D), 0xFF) << "double speed, a switch prepared";
    bus_write8(0xFF4D, 0x00);
    EXPECT_EQ(io_regs[IO_KEY1], 0x80);
    EXPECT_EQ(bus_read8(0xFF4D), 0xFE) << "double speed, bits 6-1 read 1";
    bus_write8(0xFF4D, 0x7E);
    EXPECT_EQ(io_regs[IO_KEY1], 0x80) << "a write changes only bit 0";

    prepare_and_stop();
    EXPECT_EQ(speed_shift, 0u) << "the usual sequence returns to normal speed";
    EXPECT_EQ(io_regs[IO_KEY1], 0x00);
    EXPECT_EQ(bus_read8(0xFF4D), 0x7E);
    EXPECT_FALSE(cpu_regs.stopped);
}

}  // namespace
