// The cartridge the recording fuzzer plays its recordings on, shared with
// the tool that writes its seeds: an MBC3 with clock, RAM and battery (type
// 0x10, 8 KiB), so that a recording carries a battery save with the clock
// block, and a program that reads the buttons and the clock into RAM.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t RECORDING_FUZZ_RAM = 0x2000;
constexpr size_t RECORDING_FUZZ_BATTERY = RECORDING_FUZZ_RAM + 48;  // the RAM and the clock block

inline std::vector<uint8_t> recording_fuzz_cartridge() {
    std::vector<uint8_t> image(0x8000, 0x00);
    image[0x147] = 0x10;
    image[0x149] = 0x02;
    static const uint8_t program[] = {
        0x3E, 0x0A, 0xEA, 0x00, 0x00,  // ld a,0x0A; ld (0x0000),a   RAM and clock on
        0x21, 0x00, 0xA0,              // ld hl,0xA000
        0x3E, 0x20, 0xE0, 0x00,        // loop: ld a,0x20; ldh (0x00),a   the directions
        0xF0, 0x00,                    // ldh a,(0x00)
        0x86, 0x77,                    // add (hl); ld (hl),a
        0xAF, 0xEA, 0x00, 0x60,        // xor a; ld (0x6000),a   latch: 0 then 1
        0x3C, 0xEA, 0x00, 0x60,        // inc a; ld (0x6000),a
        0x3E, 0x08, 0xEA, 0x00, 0x40,  // ld a,8; ld (0x4000),a  the clock's seconds
        0xFA, 0x00, 0xA0,              // ld a,(0xA000)
        0xF5,                          // push af
        0xAF, 0xEA, 0x00, 0x40,        // xor a; ld (0x4000),a  RAM bank 0
        0xF1, 0xEA, 0x01, 0xA0,        // pop af; ld (0xA001),a
        0x18, 0xDD,                    // jr loop
    };
    for (size_t i = 0; i < sizeof program; ++i) image[0x100 + i] = program[i];
    return image;
}
