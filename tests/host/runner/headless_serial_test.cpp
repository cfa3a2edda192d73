// The serial watch on a booted machine: a byte counts as sent when SC is
// written with bit 7 set, the --until text is found whatever came before
// it, the machine's own page 0xF handler still does its work, and the log
// kept for the JUnit report stops at its limit.  The watch takes the bytes
// sent after every line; the tests take them after every byte, and after
// the most bytes one line can send.
#include <gtest/gtest.h>

#include "host/runner/headless_options.h"
#include "host/runner/headless_serial.h"
#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

void send(const std::string& text, uint8_t control = 0x81) {
    for (char byte : text) {
        bus_write8(0xFF01, static_cast<uint8_t>(byte));
        bus_write8(0xFF02, control);
        serial_watch_take();
    }
}

struct until_case {
    const char* name;
    const char* until;
    std::string sent;
    bool found;
};

void PrintTo(const until_case& c, std::ostream* os) { *os << c.name; }

class SerialUntil : public ::testing::TestWithParam<until_case> {};

TEST_P(SerialUntil, IsFoundWhereverItEnds) {
    boot_blank();
    settings.until = GetParam().until;
    serial_watch_install();
    send(GetParam().sent);
    EXPECT_EQ(serial_until_found, GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialUntil,
    ::testing::Values(until_case{"alone", "Passed", "Passed", true},
                      until_case{"after_a_false_start", "Passed", "PaPassed", true},
                      until_case{"overlapping_itself", "aab", "aaab", true},
                      until_case{"after_a_long_text", "ok", std::string(5000, 'x') + "ok", true},
                      until_case{"one_byte_short", "Passed", "Passe", false},
                      until_case{"in_pieces_apart", "Passed", "Pass-ed", false},
                      until_case{"one_byte_text", "!", "ab!", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SerialWatch, CountsOnlyTransfersAndLeavesTheRegistersToTheMachine) {
    boot_blank();
    settings.junit = "report.xml";
    serial_watch_install();
    send("A", 0x01);  // bit 7 clear: no transfer started
    send("B");
    bus_write8(0xFF80, 0x5C);
    EXPECT_EQ(serial_log(), "B");
    EXPECT_EQ(io_regs[IO_SB], 'B') << "SB written through the machine's own handler";
    EXPECT_EQ(bus_read8(0xFF80), 0x5C) << "the rest of the page as before";
}

// The fastest sending a line holds: LD (C),A to SC, two M-cycles each,
// over a double-speed line's 912 cycles, with SB changed in between by the
// machine itself as far as the watch can tell.
TEST(SerialWatch, KeepsEveryByteOfALineSentAsFastAsTheCpuCan) {
    boot_blank();
    settings.junit = "report.xml";
    serial_watch_install();
    std::string sent;
    for (int i = 0; i < 912 / 8; ++i) {
        char byte = static_cast<char>('a' + i % 26);
        io_regs[IO_SB] = static_cast<uint8_t>(byte);
        bus_write8(0xFF02, 0x80);
        sent.push_back(byte);
    }
    serial_watch_take();
    EXPECT_EQ(serial_log(), sent);
}

TEST(SerialWatch, TheLogStopsAtItsLimit) {
    boot_blank();
    settings.junit = "report.xml";
    serial_watch_install();
    send(std::string(SERIAL_LOG_LIMIT, 'x'));
    EXPECT_FALSE(serial_log_truncated());
    send("y");
    EXPECT_TRUE(serial_log_truncated());
    EXPECT_EQ(serial_log().size(), SERIAL_LOG_LIMIT);
    EXPECT_EQ(serial_log().back(), 'x');
}

}  // namespace
