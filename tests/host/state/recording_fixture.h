// Support for the recording tests: a cartridge whose memory tells what the
// game saw of its buttons, its battery save and its clock, and a battery
// save for it.
#pragma once
#include <cstdint>
#include <vector>

// MBC3 with clock, RAM and battery (type 0x10, 8 KiB RAM).  Forever: latch
// the clock, keep its seconds at 0xA001, add the button row's reading to
// 0xA000 and count at 0xA002, which starts from whatever the battery save
// holds.
std::vector<uint8_t> clock_cartridge();
// Its battery save: the count at 0x40, and a clock block of 10:20:30 on
// day 5, saved an hour ago.
std::vector<uint8_t> clock_save();
