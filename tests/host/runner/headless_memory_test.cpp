// The memory file read through the bus changes nothing in the machine, not
// even with the timer one step from an overflow whose interrupt would push
// onto the stack: between two CPU slices a read of DIV does not move it.
#include <gtest/gtest.h>

#include <cstring>

#include "cpu/cpu.h"
#include "cpu/timer.h"
#include "host/runner/headless_memory.h"
#include "host/runner/headless_support.h"
#include "host/machine.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/scratch.h"

namespace {

struct machine_view {
    cpu_registers registers;
    uint8_t io[sizeof io_regs];
    uint8_t high[sizeof hram];
    uint8_t work[sizeof wram];
    uint8_t cartridge[sizeof ext_ram];
};

machine_view look() {
    machine_view view;
    view.registers = cpu_regs;
    std::memcpy(view.io, io_regs, sizeof io_regs);
    std::memcpy(view.high, hram, sizeof hram);
    std::memcpy(view.work, wram, sizeof wram);
    std::memcpy(view.cartridge, ext_ram, sizeof ext_ram);
    return view;
}

TEST(HeadlessMemory, ReadingChangesNothing) {
    boot_image(headless_test::read_bytes(headless_test::cartridge("breakpoint_pass")));
    for (int line = 0; line < 154 * 10; ++line) scanline_run();
    // TIMA one step from overflowing, its interrupt enabled and due to be
    // entered the moment it is requested.
    timer_tac_write(cpu_regs.cycle_counter, 0x05);
    io_regs[IO_TIMA] = 0xFF;
    ie_register = INT_TIMER;
    ime = 1;
    machine_view before = look();

    scratch_folder dir;
    ASSERT_EQ(memory_dump_write(dir.path("memory.bin").c_str()), nullptr);
    machine_view after = look();
    EXPECT_EQ(std::memcmp(&before.registers, &after.registers, sizeof before.registers), 0) << "no interrupt entered";
    EXPECT_EQ(std::memcmp(before.io, after.io, sizeof before.io), 0);
    EXPECT_EQ(std::memcmp(before.high, after.high, sizeof before.high), 0);
    EXPECT_EQ(std::memcmp(before.work, after.work, sizeof before.work), 0);
    EXPECT_EQ(std::memcmp(before.cartridge, after.cartridge, sizeof before.cartridge), 0);

    std::vector<uint8_t> memory = dir.get("memory.bin");
    ASSERT_EQ(memory.size(), 0x12000u);
    for (unsigned address = 0; address < 0x10000; ++address)
        ASSERT_EQ(memory[address], bus_read8(static_cast<uint16_t>(address))) << std::hex << address;
    EXPECT_EQ(std::memcmp(&memory[0x10000], ext_ram, 0x2000), 0);
}

}  // namespace
