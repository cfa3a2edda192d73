// The type table: which controller each cartridge type byte gets, told
// apart by how each answers the same two bank writes.
#include <gtest/gtest.h>

#include <string>

#include "memory/bank_fixture.h"
#include "memory/bus.h"

namespace {

// 0x45 to 0x2100 (bit 8 set) keeps five bank bits on MBC1, four on MBC2,
// seven on MBC3, eight on MBC5; then 0x00 to 0x2000 is bank 1 on MBC1 and
// MBC3, bank 0 on MBC5 and a RAM enable write on MBC2.  Without a
// controller neither moves the window.
std::string controller_of(uint8_t type) {
    boot_marked(128, type);
    bus_write8(0x2100, 0x45);
    unsigned first = shown_rom_bank();
    bus_write8(0x2000, 0x00);
    unsigned second = shown_rom_bank();
    if (first == 1 && second == 1) return "none";
    if (first == 5) return second == 1 ? "MBC1" : second == 5 ? "MBC2" : "unknown";
    if (first == 0x45) return second == 1 ? "MBC3" : second == 0 ? "MBC5" : "unknown";
    return "unknown";
}

// Every MBC3 type (with or without the clock) and every MBC5 type (with
// battery or rumble) gets its controller, so those cartridges run at all.
TEST(CartridgeType, EachTypeGetsItsController) {
    const struct { uint8_t type; const char* controller; } cases[] = {
        {0x00, "none"}, {0x01, "MBC1"}, {0x02, "MBC1"}, {0x03, "MBC1"}, {0x04, "none"},
        {0x05, "MBC2"}, {0x06, "MBC2"}, {0x07, "none"}, {0x08, "none"}, {0x09, "none"},
        {0x0B, "none"}, {0x0D, "none"}, {0x0F, "MBC3"}, {0x10, "MBC3"}, {0x11, "MBC3"},
        {0x12, "MBC3"}, {0x13, "MBC3"}, {0x14, "none"}, {0x18, "none"}, {0x19, "MBC5"},
        {0x1A, "MBC5"}, {0x1B, "MBC5"}, {0x1C, "MBC5"}, {0x1D, "MBC5"}, {0x1E, "MBC5"},
        {0x1F, "none"}, {0x20, "none"}, {0x22, "none"}, {0xFC, "none"}, {0xFE, "none"},
        {0xFF, "none"},
    };
    for (const auto& c : cases) EXPECT_EQ(controller_of(c.type), c.controller) << "type 0x" << std::hex << int(c.type);
}

}  // namespace
