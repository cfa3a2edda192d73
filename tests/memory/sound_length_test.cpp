// The sound channels' flags in NR52: on at a trigger with the DAC on, off
// when the length counter runs out on the 256 Hz clock (16384 cycles of the
// console's time, at either CPU speed), when the DAC goes off, or at power
// off; on for good with the length counter disabled.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "memory/bus.h"
#include "memory/rtc.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

// Channel 2 (NR21-NR24), started at the start of a 256 Hz step.
void start_channel_2(uint8_t length_bits, uint8_t control) {
    boot_blank();
    rtc_emulated_cycles = 100 * 16384;
    cpu_regs.cycle_counter = 0;
    bus_write8(0xFF16, length_bits);
    bus_write8(0xFF17, 0x08);  // DAC on, silent
    bus_write8(0xFF19, control);
}

bool channel_2_on() { return (bus_read8(0xFF26) & 0x02) != 0; }

TEST(SoundLength, ChannelGoesOffWhenItsLengthRunsOut) {
    start_channel_2(0x3E, 0xC0);  // two steps
    EXPECT_EQ(bus_read8(0xFF26), 0xF3) << "power, unused bits, channels 1 and 2";
    rtc_emulated_cycles += 2 * 16384 - 1;
    EXPECT_TRUE(channel_2_on());
    rtc_emulated_cycles += 1;
    EXPECT_FALSE(channel_2_on());
}

// In double speed a step is 32768 CPU cycles: the current line's cycles
// count at half.
TEST(SoundLength, StepsFollowTheConsolesTimeAtDoubleSpeed) {
    start_channel_2(0x3F, 0xC0);  // one step
    speed_shift = 1;
    cpu_regs.cycle_counter = 32766;
    EXPECT_TRUE(channel_2_on());
    cpu_regs.cycle_counter = 32768;
    EXPECT_FALSE(channel_2_on());
}

TEST(SoundLength, OtherWaysOnAndOff) {
    start_channel_2(0x3F, 0x80);  // length disabled
    rtc_emulated_cycles += 100 * 16384;
    EXPECT_TRUE(channel_2_on()) << "no length counter, no end";
    bus_write8(0xFF17, 0x00);
    EXPECT_FALSE(channel_2_on()) << "DAC off";
    start_channel_2(0x3F, 0x80);
    bus_write8(0xFF26, 0x00);
    EXPECT_EQ(bus_read8(0xFF26), 0x70) << "power off";
    boot_blank();
    bus_write8(0xFF17, 0x00);
    bus_write8(0xFF19, 0x80);
    EXPECT_FALSE(channel_2_on()) << "a trigger with the DAC off";
}

}  // namespace
