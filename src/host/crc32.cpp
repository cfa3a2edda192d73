// CRC-32, reflected polynomial 0xEDB88320, one table lookup per byte.
#include "host/crc32.h"

#include <array>

// The table, built at compile time, holds each byte value after eight shift steps, so crc32_update
// folds in a whole byte at once.
static constexpr std::array<uint32_t, 256> crc_table = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t value = byte;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[byte] = value;
    }
    return table;
}();

uint32_t crc32_update(uint32_t crc, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Undoes the inversion on return, so a result passed back in continues over the next block.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = crc_table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}
