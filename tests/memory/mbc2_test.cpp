// MBC2 through the bus: address bit 8 splits its register area between RAM
// enable and the ROM bank, and its RAM is 512 four-bit entries.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct mbc2_bank_case {
    unsigned banks;
    uint16_t address;
    uint8_t value;
    unsigned bank;
};

// Bit 8 set: the low four bits, a written 0 taken as 1 (0x10 keeps no bank
// bits and gives bank 0), wrapped into the image only.
// Bit 8 clear: RAM enable, the bank stays where it was (2).
TEST(Mbc2, RomBankFromAddressesWithBit8Set) {
    const mbc2_bank_case cases[] = {
        {16, 0x2100, 0x00, 1}, {16, 0x2100, 0x05, 5}, {16, 0x0100, 0x0F, 15},
        {16, 0x3FFF, 0x13, 3}, {16, 0x2100, 0x10, 0}, {16, 0x2000, 0x05, 2},
        {16, 0x0000, 0x0A, 2}, {16, 0x3EFF, 0x07, 2}, {4, 0x2100, 0x07, 3},
        {8, 0x2100, 0x0C, 4},
    };
    for (const auto& c : cases) {
        boot_marked(c.banks, 0x06);
        bus_write8(0x2100, 0x02);
        bus_write8(c.address, c.value);
        EXPECT_EQ(shown_rom_bank(), c.bank)
            << c.banks << " banks, 0x" << std::hex << int(c.value) << " to 0x" << c.address;
    }
}

TEST(Mbc2, UpperHalfOfRomAreaIgnoresWrites) {
    boot_marked(16, 0x05);
    bus_write8(0x2100, 0x03);
    for (uint16_t address : {0x4000, 0x4100, 0x6100, 0x7FFF}) bus_write8(address, 0x05);
    EXPECT_EQ(shown_rom_bank(), 3u);
}

// Entries keep only their low nibble; past 0xA1FF nothing answers (reads 0,
// writes lost); every write that lands is seen by the battery save.
TEST(Mbc2, RamHoldsFourBitEntries) {
    boot_marked(16, 0x06);
    bus_write8(0x0000, 0x0A);
    struct { uint16_t address; uint8_t value; uint8_t read; } cases[] = {
        {0xA000, 0xA5, 0x05}, {0xA1FF, 0xFF, 0x0F}, {0xA100, 0x3C, 0x0C},
        {0xA200, 0x07, 0x00}, {0xAFFF, 0x07, 0x00}, {0xB000, 0x07, 0x00}, {0xBFFF, 0x07, 0x00},
    };
    for (const auto& c : cases) {
        bus_write8(c.address, c.value);
        EXPECT_EQ(bus_read8(c.address), c.read) << std::hex << c.address;
    }
    EXPECT_EQ(ext_ram[0x000], 0x05);
    EXPECT_EQ(ext_ram[0x1FF], 0x0F);
    EXPECT_EQ(ext_ram[0x200], 0x00) << "past the entries nothing is stored";
    EXPECT_EQ(ext_ram_written, 1);
}

// Disabled, the RAM behaves as any controller's: reads 0xFF, loses writes,
// and keeps its entries for the next enable.  Bit 8 set is never an enable.
TEST(Mbc2, RamEnableAndDisable) {
    boot_marked(16, 0x06);
    EXPECT_EQ(bus_read8(0xA000), 0xFF) << "disabled after reset";
    bus_write8(0x0100, 0x0A);
    bus_write8(0xA010, 0x06);
    EXPECT_EQ(ext_ram[0x010], 0x00) << "0x0100 selects a bank, it does not enable";
    EXPECT_EQ(ext_ram_written, 0);

    bus_write8(0x1EFF, 0x1A);
    bus_write8(0xA010, 0x06);
    EXPECT_EQ(bus_read8(0xA010), 0x06);
    bus_write8(0x0000, 0x0B);
    EXPECT_EQ(bus_read8(0xA010), 0xFF);
    EXPECT_EQ(bus_read8(0xB000), 0xFF);
    bus_write8(0xA010, 0x09);
    bus_write8(0x0000, 0x0A);
    EXPECT_EQ(bus_read8(0xA010), 0x06);
}

}  // namespace
