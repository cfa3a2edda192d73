// Support for the battery-save tests: a scratch folder for images and save
// files, and battery cartridge images.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "support/scratch.h"


// An image of the given type with header byte 0x149 = ram_code, and code
// (if any) placed at 0x100.
std::vector<uint8_t> battery_image(uint8_t type, uint8_t ram_code, const std::vector<uint8_t>& code = {});
