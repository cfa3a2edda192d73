// Support for the recording tests.
#include "host/state/recording_fixture.h"

#include <ctime>

#include "memory/save_fixture.h"

namespace {

const std::vector<uint8_t> clock_code = {
    0x3E, 0x0A, 0xEA, 0x00, 0x00,  // LD A,0x0A ; LD (0x0000),A: RAM and clock on
    0xAF, 0xEA, 0x00, 0x60,        // loop: XOR A ; LD (0x6000),A
    0x3C, 0xEA, 0x00, 0x60,        // INC A ; LD (0x6000),A: latch
    0x3E, 0x08, 0xEA, 0x00, 0x40,  // LD A,0x08 ; LD (0x4000),A: seconds
    0xFA, 0x00, 0xA0, 0x47,        // LD A,(0xA000) ; LD B,A
    0xAF, 0xEA, 0x00, 0x40,        // XOR A ; LD (0x4000),A: RAM bank 0
    0x78, 0xEA, 0x01, 0xA0,        // LD A,B ; LD (0xA001),A
    0x3E, 0x10, 0xE0, 0x00,        // LD A,0x10 ; LDH (0x00),A: button row
    0xF0, 0x00, 0x21, 0x00, 0xA0,  // LDH A,(0x00) ; LD HL,0xA000
    0x86, 0x77,                    // ADD A,(HL) ; LD (HL),A
    0x21, 0x02, 0xA0, 0x34,        // LD HL,0xA002 ; INC (HL)
    0x18, 0xD6,                    // JR loop
};

}  // namespace

std::vector<uint8_t> clock_cartridge() { return battery_image(0x10, 0x02, clock_code); }

std::vector<uint8_t> clock_save() {
    std::vector<uint8_t> save(8192 + 48, 0);
    save[2] = 0x40;
    const uint8_t registers[5] = {30, 20, 10, 5, 0};
    for (int r = 0; r < 5; ++r) save[8192 + 4 * r] = save[8192 + 20 + 4 * r] = registers[r];
    uint64_t saved_at = static_cast<uint64_t>(std::time(nullptr)) - 3600;
    for (int i = 0; i < 8; ++i) save[8192 + 40 + i] = static_cast<uint8_t>(saved_at >> (8 * i));
    return save;
}
