// Support for the battery-save tests.
#include "memory/save_fixture.h"


#include <algorithm>

#include "support/machine_fixture.h"

// Overlays the RAM code and program bytes on make_image's 32 KiB image; code must fit in 0x7F00
// bytes.
std::vector<uint8_t> battery_image(uint8_t type, uint8_t ram_code, const std::vector<uint8_t>& code) {
    std::vector<uint8_t> image = make_image(0x8000, type);
    image[0x149] = ram_code;
    std::copy(code.begin(), code.end(), image.begin() + 0x100);
    return image;
}
