// Test support: zip and gzip archives made in memory with zlib, as the
// common tools make them, so that the tests need no archiver.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct zip_entry {
    std::string name;
    std::vector<uint8_t> data;
    bool deflated = true;      // else stored
};
// A zip with the entries in order: local headers and data, then the
// central directory and its end record.
std::vector<uint8_t> make_zip(const std::vector<zip_entry>& entries);
// One gzip member holding data.
std::vector<uint8_t> make_gzip(const std::vector<uint8_t>& data);

// Offsets of a zip's parts, to damage them: the first local header is at 0.
constexpr size_t ZIP_LOCAL_FLAGS = 6;
constexpr size_t ZIP_LOCAL_METHOD = 8;
constexpr size_t ZIP_CENTRAL_FLAGS = 8;
constexpr size_t ZIP_CENTRAL_METHOD = 10;
// The offset of the central directory entry of entry index in a zip made
// by make_zip.
size_t zip_central_entry(const std::vector<uint8_t>& zip, size_t index);
