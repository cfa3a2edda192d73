// MBC3 through the bus: the 7-bit ROM bank with its zero rule and mask,
// RAM enable and the four RAM banks, and on the clock types the clock
// registers in place of RAM, which never touch the RAM banks.
#include <gtest/gtest.h>

#include "memory/bus.h"
#include "memory/mbc.h"
#include "memory/rtc.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

constexpr uint16_t BANK_MARK = 0x0010;  // offset in each 16 KiB bank holding its number

// An MBC3 image of `banks` ROM banks, each marked with its number.
void boot_mbc3(uint8_t type, unsigned banks = 16) {
    std::vector<uint8_t> image = make_image(banks * 0x4000, type);
    image[0x149] = 0x03;
    for (unsigned bank = 1; bank < banks; ++bank) image[bank * 0x4000 + BANK_MARK] = static_cast<uint8_t>(bank);
    boot_image(image);
}

uint8_t shown_rom_bank() { return bus_read8(0x4000 + BANK_MARK); }

struct rom_bank_case {
    unsigned banks;
    uint8_t value;
    uint8_t bank;
};

TEST(Mbc3, RomBankZeroRuleAndMask) {
    const rom_bank_case cases[] = {
        {16, 0x00, 1}, {16, 0x05, 5}, {16, 0x0F, 15}, {16, 0x80, 0}, {16, 0x85, 5}, {16, 0x17, 7},
        {16, 0x7F, 15}, {128, 0x7F, 127}, {128, 0xC3, 0x43}, {4, 0x07, 3}, {4, 0x04, 0},
    };
    for (const auto& c : cases) {
        boot_mbc3(0x13, c.banks);
        bus_write8(0x2000, 0x02);
        bus_write8(0x3FFF, c.value);
        EXPECT_EQ(shown_rom_bank(), c.bank) << c.banks << " banks, value 0x" << std::hex << int(c.value);
        EXPECT_EQ(rom_bank, c.bank);
    }
}

class Mbc3Type : public ::testing::TestWithParam<uint8_t> {
protected:
    bool clock() const { return GetParam() == 0x0F || GetParam() == 0x10; }
};

// Each RAM bank written through the bus lands in its own 8 KiB of ext_ram.
TEST_P(Mbc3Type, RamBanksAndEnable) {
    boot_mbc3(GetParam());
    bus_write8(0xA000, 0x11);
    EXPECT_EQ(ext_ram[0], 0x00) << "disabled at reset";
    bus_write8(0x0000, 0x0A);
    for (uint8_t bank = 0; bank < 4; ++bank) {
        bus_write8(0x4000, bank);
        bus_write8(0xA000, static_cast<uint8_t>(0x50 + bank));
        bus_write8(0xBFFF, static_cast<uint8_t>(0x60 + bank));
    }
    for (unsigned bank = 0; bank < 4; ++bank) {
        EXPECT_EQ(ext_ram[bank * 0x2000], 0x50 + bank);
        EXPECT_EQ(ext_ram[bank * 0x2000 + 0x1FFF], 0x60 + bank);
    }
    bus_write8(0x5FFF, 0x06);  // bank values past 3 keep their low two bits
    EXPECT_EQ(bus_read8(0xA000), 0x52);

    bus_write8(0x1FFF, 0x00);
    ext_ram_written = 0;
    bus_write8(0xA000, 0x99);
    EXPECT_EQ(ext_ram[2 * 0x2000], 0x52) << "a write while disabled is lost";
    EXPECT_EQ(ext_ram_written, 0);
    bus_write8(0x0000, 0x1A);
    EXPECT_EQ(bus_read8(0xA000), 0x52);
    bus_write8(0xA001, 0x98);
    EXPECT_EQ(ext_ram_written, 1);
}

// Without a clock the clock's bank numbers are RAM banks by their low two
// bits; with it they never reach RAM.
TEST_P(Mbc3Type, ClockBankNumbers) {
    boot_mbc3(GetParam());
    bus_write8(0x0000, 0x0A);
    const uint8_t ram_bank_of[] = {0, 1, 2, 3, 0};
    for (uint8_t value = 0x08; value <= 0x0C; ++value) {
        std::fill(ext_ram, ext_ram + 4 * 0x2000, 0x00);
        bus_write8(0x4000, value);
        bus_write8(0xA123, 0x01);
        unsigned bank = ram_bank_of[value - 0x08];
        EXPECT_EQ(ext_ram[bank * 0x2000 + 0x123], clock() ? 0x00 : 0x01) << "value 0x" << std::hex << int(value);
    }
}

INSTANTIATE_TEST_SUITE_P(Types, Mbc3Type, ::testing::Values(0x0F, 0x10, 0x11, 0x12, 0x13));

int64_t fake_now;
int64_t fake_time() { return fake_now * RTC_TICKS_PER_SECOND; }

class Mbc3Clock : public ::testing::TestWithParam<uint8_t> {
protected:
    void SetUp() override {
        rtc_time_source = fake_time;
        fake_now = 1000000;
        boot_mbc3(GetParam());
        bus_write8(0x0000, 0x0A);
    }
    void write_register(uint8_t reg, uint8_t value) {
        bus_write8(0x4000, reg);
        bus_write8(0xA000, value);
    }
    uint8_t read_register(uint8_t reg, uint16_t address = 0xA000) {
        bus_write8(0x4000, reg);
        return bus_read8(address);
    }
    void latch() {
        bus_write8(0x6000, 0x00);
        bus_write8(0x7FFF, 0x01);
    }
};

TEST_P(Mbc3Clock, RegistersTakeThePlaceOfRam) {
    bus_write8(0x4000, 0x00);
    bus_write8(0xA000, 0x77);
    write_register(0x08, 50);  // S
    write_register(0x09, 59);  // M
    write_register(0x0A, 23);  // H
    write_register(0x0B, 0xFF);
    write_register(0x0C, 0x01);
    fake_now += 11;
    latch();
    EXPECT_EQ(read_register(0x08), 1);
    EXPECT_EQ(read_register(0x08, 0xBFFF), 1) << "every address of the area shows the register";
    EXPECT_EQ(read_register(0x09), 0);
    EXPECT_EQ(read_register(0x0A), 0);
    EXPECT_EQ(read_register(0x0B), 0);
    EXPECT_EQ(read_register(0x0C), 0x80) << "day 511 ran over: carry";
    bus_write8(0x4000, 0x00);
    EXPECT_EQ(bus_read8(0xA000), 0x77) << "RAM bank 0 untouched by the clock";
    EXPECT_EQ(ext_ram[0x2000 * 3], 0x00);
}

TEST_P(Mbc3Clock, LatchFreezesWhatTheGameReads) {
    write_register(0x08, 0);
    fake_now += 20;
    EXPECT_EQ(read_register(0x08), 0) << "not latched yet";
    latch();
    EXPECT_EQ(read_register(0x08), 20);
    fake_now += 5;
    bus_write8(0x6000, 0x01);
    EXPECT_EQ(read_register(0x08), 20) << "0x01 without a 0x00 before it";
    latch();
    EXPECT_EQ(read_register(0x08), 25);
}

TEST_P(Mbc3Clock, DisabledClockIgnoresWritesAndReadsNothing) {
    write_register(0x0A, 5);
    bus_write8(0x0000, 0x00);
    ext_ram_written = 0;
    write_register(0x0A, 9);
    EXPECT_EQ(ext_ram_written, 0);
    EXPECT_EQ(read_register(0x0A), 0xFF);
    bus_write8(0x0000, 0x0A);
    latch();
    EXPECT_EQ(read_register(0x0A), 5);
    write_register(0x0A, 6);
    EXPECT_EQ(ext_ram_written, 1) << "setting the clock changes the save";
}

INSTANTIATE_TEST_SUITE_P(Types, Mbc3Clock, ::testing::Values(0x0F, 0x10));

}  // namespace
