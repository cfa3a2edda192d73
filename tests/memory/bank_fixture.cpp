// Support for the bank controller tests: marked ROM and RAM banks.
#include "memory/bank_fixture.h"

#include "memory/bus.h"
#include "memory/stores.h"
#include "support/machine_fixture.h"

// Stamps each bank with its number and reads the stamps back through the bus, so a test learns
// which bank a window shows from bus reads alone.
constexpr uint8_t RAM_MARK_BASE = 0x40;  // RAM bank b starts with 0x40 + b

std::vector<uint8_t> marked_image(unsigned banks, uint8_t type, bool colour, uint8_t ram_size_code) {
    std::vector<uint8_t> image = make_image(banks * 0x4000u, type, colour);
    image[0x149] = ram_size_code;
    // Bank 0 keeps the bytes make_image gave it; shown_rom_bank reports 0 for it only while both
    // are zero.
    for (unsigned bank = 1; bank < banks; ++bank) {
        image[bank * 0x4000u + ROM_BANK_MARK] = static_cast<uint8_t>(bank);
        image[bank * 0x4000u + ROM_BANK_MARK + 1] = static_cast<uint8_t>(bank >> 8);
    }
    return image;
}

void boot_marked(unsigned banks, uint8_t type, uint8_t ram_size_code) {
    boot_image(marked_image(banks, type, false, ram_size_code));
    // Stored directly, not through the bus, so banks beyond the declared RAM size are marked too.
    for (unsigned bank = 0; bank < EXT_RAM_BANKS; ++bank)
        ext_ram[bank * EXT_RAM_BANK_SIZE] = static_cast<uint8_t>(RAM_MARK_BASE + bank);
}

unsigned shown_rom_bank() {
    return bus_read8(0x4000 + ROM_BANK_MARK) | bus_read8(0x4000 + ROM_BANK_MARK + 1) << 8;
}

int shown_ram_bank() {
    uint8_t mark = bus_read8(0xA000);
    // Marks run from 0x40 to 0x4F, so none equals 0xFF; 0x45 gives bank 5.
    return mark == 0xFF ? NO_RAM_BANK : mark - RAM_MARK_BASE;
}
