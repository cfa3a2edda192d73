// MBC1 through the bus: the two latches of the two-bit register and the
// mode that picks one, the zero rule and the mask of the low bank bits, and
// RAM enable with the window that bank writes place even while disabled.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct bank_step {
    uint16_t address;
    uint8_t value;
    unsigned rom;  // ROM bank shown afterwards
    int ram;       // RAM bank shown afterwards
};

// Each mode brings back what was last written in it: the upper ROM bits in
// ROM banking mode, the RAM bank in RAM banking mode.
TEST(Mbc1, EachModeKeepsItsOwnLatch) {
    const bank_step steps[] = {
        {0x2000, 0x25, 5, NO_RAM_BANK},
        {0x4000, 0x01, 37, 0},
        {0x6000, 0x01, 5, 0},   // RAM banking: upper bits off, nothing written yet
        {0x4000, 0x02, 5, 2},
        {0x6000, 0x00, 37, 0},  // ROM banking: the upper bits return
        {0x5FFF, 0x03, 101, 0},
        {0x7FFF, 0x01, 5, 2},   // and the RAM bank returns
        {0x3FFF, 0x0A, 10, 2},
        {0x6000, 0x02, 106, 0}, // only bit 0 is the mode
    };
    boot_marked(128, 0x03);
    for (const auto& step : steps) {
        bus_write8(step.address, step.value);
        SCOPED_TRACE(testing::Message() << "0x" << std::hex << int(step.value) << " to 0x" << step.address);
        EXPECT_EQ(shown_rom_bank(), step.rom);
        EXPECT_EQ(shown_ram_bank(), step.ram);
    }
}

struct low_bank_case {
    unsigned banks;
    uint8_t upper;  // written to 0x4000 first
    uint8_t value;  // then to 0x2000
    unsigned bank;
};

// Only a written 0 is bank 1; values whose five low bits are 0 give bank 0
// of their group.  The mask keeps the bank bits the image's size needs and
// leaves the upper bits alone; banks past a small image repeat it.
TEST(Mbc1, ZeroRuleAndMask) {
    const low_bank_case cases[] = {
        {64, 0, 0x00, 1},  {64, 0, 0x01, 1},  {64, 0, 0x1F, 31}, {64, 0, 0x20, 0},
        {64, 0, 0x40, 0},  {64, 0, 0x65, 5},  {64, 1, 0x20, 32}, {64, 1, 0x00, 33},
        {128, 3, 0x00, 97}, {128, 3, 0x7F, 127}, {4, 0, 0x07, 3}, {4, 0, 0x00, 1},
        {4, 0, 0x04, 0},  {2, 0, 0x03, 1},   {8, 1, 0x02, 2},   {256, 3, 0x1F, 127},
    };
    for (const auto& c : cases) {
        boot_marked(c.banks, 0x01);
        bus_write8(0x4000, c.upper);
        bus_write8(0x2000, c.value);
        EXPECT_EQ(shown_rom_bank(), c.bank)
            << c.banks << " banks, upper " << int(c.upper) << ", value 0x" << std::hex << int(c.value);
    }
}

TEST(Mbc1, BankZeroMirrorsTheFixedArea) {
    boot_marked(64, 0x01);
    bus_write8(0x2000, 0x20);
    for (uint16_t offset : {0x0000, 0x0100, 0x0147, 0x3FFF})
        EXPECT_EQ(bus_read8(static_cast<uint16_t>(0x4000 + offset)), bus_read8(offset)) << offset;
}

struct enable_case {
    uint8_t value;
    bool enables;
};

// The low nibble alone decides.  A disabled RAM has no window: it reads
// 0xFF and loses writes, and keeps what it held for the next enable.
TEST(Mbc1, RamEnableTakesTheLowNibble) {
    const enable_case cases[] = {
        {0x0A, true}, {0x1A, true}, {0xFA, true}, {0x0B, false}, {0xA0, false}, {0x00, false},
    };
    for (const auto& c : cases) {
        boot_marked(4, 0x03);
        EXPECT_EQ(bus_read8(0xA000), 0xFF) << "nothing in view after reset";
        EXPECT_EQ(bus_read8(0xBFFF), 0xFF);
        bus_write8(0x0000, 0x0A);
        bus_write8(0xA001, 0x5A);
        bus_write8(0x1FFF, c.value);
        bus_write8(0xBFFF, 0x77);
        SCOPED_TRACE(testing::Message() << "value 0x" << std::hex << int(c.value));
        EXPECT_EQ(ext_ram[0x1FFF], c.enables ? 0x77 : 0x00);
        EXPECT_EQ(bus_read8(0xA001), c.enables ? 0x5A : 0xFF);
        bus_write8(0x0000, 0x0A);
        EXPECT_EQ(bus_read8(0xA001), 0x5A) << "kept across the disable";
    }
}

// RAM banking mode: a bank write places the window even while RAM is
// disabled, so the bank reads, but writes stay lost until an enable.
TEST(Mbc1, BankWriteWhileDisabledShowsTheBankReadOnly) {
    boot_marked(4, 0x03);
    bus_write8(0x6000, 0x01);
    bus_write8(0x4000, 0x02);
    EXPECT_EQ(shown_ram_bank(), 2);
    bus_write8(0xA000, 0x11);
    EXPECT_EQ(shown_ram_bank(), 2);
    EXPECT_EQ(ext_ram_written, 0);

    bus_write8(0x0000, 0x0A);
    for (uint8_t bank = 0; bank < 4; ++bank) {
        bus_write8(0x4000, bank);
        bus_write8(0xB000, static_cast<uint8_t>(0x90 + bank));
    }
    for (unsigned bank = 0; bank < 4; ++bank) EXPECT_EQ(ext_ram[bank * 0x2000 + 0x1000], 0x90 + bank);
    EXPECT_EQ(ext_ram_written, 1);
}

}  // namespace
