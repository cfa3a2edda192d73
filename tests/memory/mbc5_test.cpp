// MBC5 through the bus: nine ROM bank bits over two registers, so that an
// 8 MiB cartridge reaches all of its 512 banks; the RAM bank written
// anywhere in 0x4000-0x5FFF; RAM enable; rumble cartridges.
#include <gtest/gtest.h>

#include "memory/bank_fixture.h"
#include "memory/bus.h"
#include "memory/stores.h"

namespace {

struct mbc5_bank_case {
    uint8_t high;  // written to 0x3000-0x3FFF
    uint8_t low;   // written to 0x2000-0x2FFF
    unsigned bank;
};

// Every value counts, 0 included; only bit 0 of the high register is used.
TEST(Mbc5, NineBankBitsReachAllOf8MiB) {
    const mbc5_bank_case cases[] = {
        {0x00, 0x00, 0},   {0x00, 0x01, 1},   {0x00, 0x80, 128}, {0x00, 0xFF, 255},
        {0x01, 0x00, 256}, {0x01, 0x34, 308}, {0x01, 0xFF, 511}, {0x03, 0x02, 258},
        {0x02, 0x02, 2},   {0xFE, 0x10, 16},
    };
    boot_marked(512, 0x1B);
    for (const auto& c : cases) {
        bus_write8(0x3000, c.high);
        bus_write8(0x2000, c.low);
        EXPECT_EQ(shown_rom_bank(), c.bank) << "high 0x" << std::hex << int(c.high) << ", low 0x" << int(c.low);
    }
}

// Each register moves the window at once, in either order, and each keeps
// its value while the other changes; past a smaller image the banks repeat.
TEST(Mbc5, BankRegistersAreIndependent) {
    boot_marked(512, 0x19);
    EXPECT_EQ(shown_rom_bank(), 1u);
    const struct { uint16_t address; uint8_t value; unsigned bank; } steps[] = {
        {0x3FFF, 0x01, 257}, {0x2FFF, 0x05, 261}, {0x2000, 0x00, 256},
        {0x3000, 0x00, 0},   {0x2800, 0x42, 66},  {0x6000, 0x01, 66}, {0x7FFF, 0x01, 66},
    };
    for (const auto& step : steps) {
        bus_write8(step.address, step.value);
        EXPECT_EQ(shown_rom_bank(), step.bank) << "0x" << std::hex << int(step.value) << " to 0x" << step.address;
    }

    boot_marked(64, 0x19);
    bus_write8(0x3000, 0x01);
    bus_write8(0x2000, 0x45);
    EXPECT_EQ(shown_rom_bank(), (256u + 0x45) % 64);
}

struct ram_bank_case {
    uint8_t type;
    uint16_t address;
    uint8_t value;
    int bank;
};

// Rumble cartridges (0x1C-0x1E) drive the motor with bit 3, so only bits
// 0-2 pick the bank: a game that rumbles keeps its RAM in view.
TEST(Mbc5, RamBankSelectedAnywhereIn4000To5FFF) {
    const ram_bank_case cases[] = {
        {0x1A, 0x4000, 0x03, 3},  {0x1A, 0x4FFF, 0x23, 3},  {0x1A, 0x5000, 0x05, 5},
        {0x1A, 0x5FFF, 0x0F, 15}, {0x1A, 0x4000, 0x1E, 14}, {0x1A, 0x6000, 0x05, NO_RAM_BANK},
        {0x1A, 0x7FFF, 0x05, NO_RAM_BANK}, {0x1B, 0x5555, 0x09, 9}, {0x19, 0x4000, 0x00, 0},
        {0x1C, 0x4000, 0x09, 1},  {0x1D, 0x5000, 0x0F, 7},  {0x1E, 0x4000, 0x06, 6},
    };
    for (const auto& c : cases) {
        boot_marked(4, c.type);
        bus_write8(c.address, c.value);
        EXPECT_EQ(shown_ram_bank(), c.bank)
            << "type 0x" << std::hex << int(c.type) << ", 0x" << int(c.value) << " to 0x" << c.address;
    }
}

// All sixteen RAM banks are separate 8 KiB; enable and disable as on the
// other controllers; a bank write while disabled shows the bank read-only.
TEST(Mbc5, RamBanksEnableAndDisable) {
    boot_marked(4, 0x1B);
    EXPECT_EQ(bus_read8(0xA000), 0xFF) << "nothing in view after reset";
    bus_write8(0x0000, 0x0A);
    for (uint8_t bank = 0; bank < 16; ++bank) {
        bus_write8(0x4000, bank);
        bus_write8(0xBFFF, static_cast<uint8_t>(0xC0 + bank));
    }
    for (unsigned bank = 0; bank < 16; ++bank) EXPECT_EQ(ext_ram[bank * 0x2000 + 0x1FFF], 0xC0 + bank) << bank;
    EXPECT_EQ(ext_ram_written, 1);

    bus_write8(0x1FFF, 0xA0);
    EXPECT_EQ(bus_read8(0xBFFF), 0xFF);
    bus_write8(0x5000, 0x07);
    EXPECT_EQ(bus_read8(0xBFFF), 0xC7) << "bank write places the window";
    bus_write8(0xBFFF, 0x00);
    EXPECT_EQ(ext_ram[7 * 0x2000 + 0x1FFF], 0xC7) << "but RAM stays unwritable";
    bus_write8(0x1000, 0x0A);
    bus_write8(0xBFFF, 0x01);
    EXPECT_EQ(ext_ram[7 * 0x2000 + 0x1FFF], 0x01);
}

}  // namespace
