// CRC-32: the standard check value, and the same CRC whether the bytes come
// at once or in pieces of any length (the eight-byte steps and the bytes
// left over meet at every offset).
#include <gtest/gtest.h>

#include <vector>

#include "host/state/crc32.h"

namespace {

TEST(Crc32, GivesTheCheckValueOfThePolynomial) {
    EXPECT_EQ(crc32_of("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(crc32_of("", 0), 0u);
}

// A bitwise CRC, one bit at a time, as the reference.
uint32_t crc_bit_by_bit(const std::vector<uint8_t>& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

TEST(Crc32, AnyLengthAndAnySplitGiveTheBitwiseCrc) {
    std::vector<uint8_t> bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 73 + 5);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(length));
        uint32_t expected = crc_bit_by_bit(part);
        EXPECT_EQ(crc32_of(part.data(), length), expected) << "length " << length;
        size_t split = length / 3;
        EXPECT_EQ(crc32_update(crc32_of(part.data(), split), part.data() + split, length - split), expected)
            << "length " << length << " split at " << split;
    }
}

}  // namespace
