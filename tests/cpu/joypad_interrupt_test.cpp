// The CPU's side of a joypad press: taken when the next slice starts, it
// ends STOP and, for a button of a row JOYP selects, requests the joypad
// interrupt, which wakes a CPU halted to wait for a key.
#include <gtest/gtest.h>

#include "cpu/cpu.h"
#include "cpu/cpu_harness.h"
#include "input/joypad.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct press_case {
    uint8_t joyp;    // rows selected (bits 5-4 low)
    uint8_t button;  // newly pressed
    bool requests;
};

const press_case press_cases[] = {
    {0x20, JOY_RIGHT, true}, {0x20, JOY_DOWN, true},  {0x20, JOY_A, false},   {0x20, JOY_START, false},
    {0x10, JOY_A, true},     {0x10, JOY_SELECT, true}, {0x10, JOY_LEFT, false}, {0x00, JOY_UP, true},
    {0x00, JOY_B, true},     {0x30, JOY_START, false}, {0x30, JOY_RIGHT, false}, {0xEF, JOY_UP, true},
};

TEST(JoypadInterrupt, RequestedForAPressInASelectedRow) {
    for (const press_case& c : press_cases) {
        cpu_boot({0x00});
        io_regs[IO_IF] = 0;
        bus_write8(0xFF00, c.joyp);
        joypad_set_state(static_cast<uint8_t>(~c.button));
        run_one();
        EXPECT_EQ(io_regs[IO_IF] & INT_JOYPAD, c.requests ? INT_JOYPAD : 0)
            << "JOYP 0x" << std::hex << int(c.joyp) << ", button 0x" << int(c.button);
        EXPECT_EQ(joypad_new_presses, 0) << "taken";
    }
}

// A release, or a button held on from before, requests nothing.
TEST(JoypadInterrupt, OnlyTheEdgeFromReleasedToPressed) {
    cpu_boot({0x00, 0x00});
    bus_write8(0xFF00, 0x00);
    joypad_set_state(static_cast<uint8_t>(~JOY_A));
    run_one();
    io_regs[IO_IF] = 0;
    joypad_set_state(static_cast<uint8_t>(~JOY_A));
    joypad_set_state(0xFF);
    run_one();
    EXPECT_EQ(io_regs[IO_IF] & INT_JOYPAD, 0);
}

// "Press any key": HALT with the joypad interrupt enabled sleeps until a
// press, then the CPU is sent to the handler at 0x0060 as the next slice
// starts (the dispatch's 20 cycles outlast this slice of 20, the handler's
// first byte runs in the next).
TEST(JoypadInterrupt, WakesAHaltWaitingForAKey) {
    cpu_boot({0x76, 0x3C});  // HALT; INC A
    bus_write8(0xFF00, 0x10);
    io_regs[IO_IF] = 0;
    ie_register = INT_JOYPAD;
    ime = 1;
    for (int line = 0; line < 10; ++line) {
        run_to(456);
        cpu_line_end(456);
    }
    ASSERT_EQ(cpu_regs.halted, 1);
    joypad_set_state(static_cast<uint8_t>(~JOY_START));
    run_to(20);
    EXPECT_EQ(cpu_regs.halted, 0);
    EXPECT_EQ(bus_read16(cpu_regs.SP), PROGRAM_START + 1);
    EXPECT_EQ(cpu_regs.PC, 0x0060);
    EXPECT_EQ(cpu_regs.cycle_counter, 20u);
    run_to(24);
    EXPECT_EQ(cpu_regs.PC, 0x0061) << "the handler's first byte ran";
}

}  // namespace
