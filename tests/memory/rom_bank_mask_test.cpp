// MBC1 and MBC3 on an image whose bank count is no power of two: every bank
// it holds can be selected, and a bank number past its end wraps into it.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"

namespace {

// An 80 KiB image holds banks 0-4; its chip would be a 128 KiB one, so
// bank numbers keep three bits (8 is bank 0), and 5-7 wrap to 0-2.
TEST(RomBankMask, EveryBankOfAnImageBetweenPowersOfTwoIsReached) {
    const struct { uint8_t value; unsigned bank; } selections[] = {
        {0x01, 1}, {0x02, 2}, {0x03, 3}, {0x04, 4}, {0x05, 0}, {0x06, 1}, {0x07, 2}, {0x08, 0}, {0x00, 1},
    };
    for (uint8_t type : {uint8_t{0x01}, uint8_t{0x13}}) {
        boot_marked(5, type);
        for (const auto& s : selections) {
            bus_write8(0x2000, s.value);
            EXPECT_EQ(shown_rom_bank(), s.bank) << "type 0x" << std::hex << int(type) << ", bank value 0x"
                                                 << int(s.value);
        }
    }
}

}  // namespace
