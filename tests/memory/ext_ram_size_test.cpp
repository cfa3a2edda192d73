// External RAM as large as the header says (byte 0x149), on the three
// controllers that bank it: a bank number past its end wraps into it, so a
// game always writes the bytes its save file holds; without RAM the pages
// read 0xFF and take no write.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

constexpr uint8_t RAM_NONE = 0x00, RAM_2K = 0x01, RAM_8K = 0x02, RAM_32K = 0x03, RAM_64K = 0x05;

// Enables RAM and selects a RAM bank the way each controller does (MBC1
// in its RAM banking mode).
void select_ram_bank(uint8_t type, uint8_t bank) {
    bus_write8(0x0000, 0x0A);
    if (type == 0x03) bus_write8(0x6000, 0x01);
    bus_write8(0x4000, bank);
}

struct wrap_case {
    uint8_t type;
    uint8_t ram_size_code;
    uint8_t selected;
    int shown;
};

const wrap_case wrap_cases[] = {
    {0x03, RAM_8K, 3, 0},   {0x03, RAM_2K, 2, 0},   {0x03, RAM_32K, 3, 3},
    {0x13, RAM_8K, 1, 0},   {0x13, RAM_32K, 2, 2},  {0x13, RAM_NONE, 1, NO_RAM_BANK},
    {0x1A, RAM_8K, 9, 0},   {0x1A, RAM_32K, 6, 2},  {0x1A, RAM_32K, 13, 1},
    {0x1A, RAM_64K, 13, 5}, {0x1A, RAM_SIZE_128K, 13, 13}, {0x03, RAM_NONE, 0, NO_RAM_BANK},
};

TEST(ExtRamSize, BankNumbersWrapIntoTheDeclaredRam) {
    for (const wrap_case& c : wrap_cases) {
        boot_marked(4, c.type, c.ram_size_code);
        select_ram_bank(c.type, c.selected);
        EXPECT_EQ(shown_ram_bank(), c.shown)
            << "type 0x" << std::hex << int(c.type) << ", RAM code " << int(c.ram_size_code) << ", bank " << int(c.selected);
    }
}

// An 8 KiB game that selects bank 2 writes the one bank its save holds.
TEST(ExtRamSize, WritesLandInTheDeclaredBanks) {
    for (uint8_t type : {0x03, 0x13, 0x1A}) {
        boot_marked(4, type, RAM_8K);
        select_ram_bank(type, 2);
        bus_write8(0xA005, 0x5A);
        EXPECT_EQ(ext_ram[5], 0x5A) << "type 0x" << std::hex << int(type);
        EXPECT_EQ(ext_ram[2 * EXT_RAM_BANK_SIZE + 5], 0x00) << "type 0x" << std::hex << int(type);
    }
}

// Without RAM nothing answers, enabled or not.
TEST(ExtRamSize, WithoutRamReadsOpenBusAndTakesNoWrite) {
    for (uint8_t type : {0x01, 0x11, 0x19}) {
        boot_marked(4, type, RAM_NONE);
        select_ram_bank(type, 0);
        bus_write8(0xA000, 0x77);
        bus_write8(0xBFFF, 0x77);
        EXPECT_EQ(bus_read8(0xA000), 0xFF) << "type 0x" << std::hex << int(type);
        EXPECT_EQ(bus_read8(0xBFFF), 0xFF) << "type 0x" << std::hex << int(type);
        EXPECT_EQ(ext_ram[0], 0x40) << "the mark of bank 0 stays";
        EXPECT_EQ(ext_ram_written, 0);
    }
}

}  // namespace
