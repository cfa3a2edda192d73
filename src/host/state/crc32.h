// CRC-32 (the polynomial of zlib, PNG and Ethernet), which save states use
// for their checksum, for the identity of the cartridge image and for the
// signature of their layout.
#pragma once
#include <cstddef>
#include <cstdint>

// The CRC of size bytes following on from crc (0 for the first bytes).
uint32_t crc32_update(uint32_t crc, const void* data, size_t size);
inline uint32_t crc32_of(const void* data, size_t size) { return crc32_update(0, data, size); }
