// The bus and the plain page map: word accesses that wrap, the echo area,
// ROM and RAM of a cartridge without a controller, short images.
#include <gtest/gtest.h>

#include "host/machine.h"
#include "memory/bus.h"
#include "memory/rom.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

namespace {

TEST(Bus, WordAccessWrapsAtTheTopOfTheAddressSpace) {
    std::vector<uint8_t> image = make_image();
    image[0x0000] = 0xAB;
    boot_image(image);
    bus_write8(0xFFFF, 0x1F);
    EXPECT_EQ(bus_read16(0xFFFF), 0xAB1F);  // IE low, ROM byte 0 high

    bus_write16(0xFFFF, 0x1234);  // high byte goes to 0x0000: ROM, ignored
    EXPECT_EQ(ie_register, 0x34);
    EXPECT_EQ(bus_read8(0x0000), 0xAB);

    bus_write16(0xC0FF, 0xBEEF);
    EXPECT_EQ(bus_read8(0xC0FF), 0xEF);
    EXPECT_EQ(bus_read8(0xC100), 0xBE);
}

TEST(Bus, EchoAreaReachesWorkRam) {
    boot_blank();
    bus_write8(0xE123, 0x5A);
    EXPECT_EQ(bus_read8(0xC123), 0x5A);
    bus_write8(0xDDFF, 0x77);
    EXPECT_EQ(bus_read8(0xFDFF), 0x77);
    bus_write8(0xF000, 0x66);
    EXPECT_EQ(bus_read8(0xD000), 0x66);
}

TEST(Bus, ColourModeBanksPageD) {
    boot_blank(0x00, true);
    bus_write8(0xD010, 0x11);
    EXPECT_EQ(wram_banks[0x0010], 0x11) << "reset shows bank 1";
    EXPECT_EQ(wram[0x1010], 0x00);

    boot_blank(0x00, false);
    bus_write8(0xD010, 0x22);
    EXPECT_EQ(wram[0x1010], 0x22) << "monochrome shows the upper half of wram";
}

// Without a controller nothing answers at 0xA000-0xBFFF: the bus reads 0xFF.
TEST(Bus, CartridgeWithoutControllerIgnoresWritesAndHasNoRam) {
    std::vector<uint8_t> image = make_image(0x8000, 0x00);
    image[0x2000] = 0x12;
    image[0x4000] = 0x34;
    boot_image(image);
    for (uint16_t address : {0x0000, 0x2000, 0x3FFF, 0x4000, 0x6000, 0x7FFF}) bus_write8(address, 0x05);
    EXPECT_EQ(bus_read8(0x2000), 0x12);
    EXPECT_EQ(bus_read8(0x4000), 0x34) << "window stays on bank 1";
    bus_write8(0xA000, 0x99);
    EXPECT_EQ(bus_read8(0xA000), 0xFF);
    EXPECT_EQ(bus_read8(0xBFFF), 0xFF);
}

TEST(Bus, VideoRamIsPlainMemory) {
    boot_blank();
    bus_write8(0x8000, 0x42);
    bus_write8(0x9FFF, 0x24);
    EXPECT_EQ(vram[0x0000], 0x42);
    EXPECT_EQ(vram[0x1FFF], 0x24);
    EXPECT_EQ(bus_read8(0x9FFF), 0x24);
}

// Images shorter than two banks are padded with 0xFF, so nothing reads
// outside the buffer; the report keeps the file's own size.
TEST(CartridgeImage, ShortImagesArePaddedToTwoBanks) {
    const uint8_t one_byte = 0x3C;
    machine_power_off();
    ASSERT_TRUE(rom_load_bytes(&one_byte, 1));
    EXPECT_EQ(rom_size, 1u);
    EXPECT_EQ(rom_bank_mask, 1u);
    EXPECT_EQ(rom_padded_banks, 2u);
    machine_reset();
    EXPECT_EQ(bus_read8(0x0000), 0x3C);
    EXPECT_EQ(bus_read8(0x0001), 0xFF);
    EXPECT_EQ(bus_read8(0x7FFF), 0xFF);
}

// The bank mask is that of the smallest power-of-two chip the image fits.
TEST(CartridgeImage, BankCountAndMaskFollowTheFileSize) {
    struct { size_t size; unsigned mask; unsigned padded; } cases[] = {
        {0x8000, 1, 2}, {40 * 1024, 3, 3}, {80 * 1024, 7, 5}, {1 << 20, 63, 64}, {4 << 20, 255, 256},
        {8 << 20, 511, 512},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> image = make_image(c.size);
        machine_power_off();
        ASSERT_TRUE(rom_load_bytes(image.data(), image.size()));
        EXPECT_EQ(rom_bank_mask, c.mask) << c.size;
        EXPECT_EQ(rom_padded_banks, c.padded) << c.size;
    }
}

// A bank number past the end of the image shows the image again, as the
// console's address lines repeat it.
TEST(CartridgeImage, BankWindowsWrapIntoTheImage) {
    std::vector<uint8_t> image = make_image(3 * 0x4000);
    image[0x4000] = 0x01;
    image[0x8000] = 0x02;
    boot_image(image);
    rom_window_place(2);
    EXPECT_EQ(bus_read8(0x4000), 0x02);
    rom_window_place(3);
    EXPECT_EQ(bus_read8(0x4000), image[0x0000]);
    rom_window_place(4);
    EXPECT_EQ(bus_read8(0x4000), 0x01);
}

TEST(CartridgeImage, RefusesEmptyAndOversizedImages) {
    uint8_t byte = 0;
    EXPECT_FALSE(rom_load_bytes(&byte, 0));
    EXPECT_FALSE(rom_load_bytes(&byte, ROM_MAX_IMAGE_SIZE + 1));
}

}  // namespace
