// Zip and gzip archives for the tests (archive_fixture.h).
#include "support/archive_fixture.h"

#include <zlib.h>

#include <stdexcept>

namespace {

// Appends little-endian fields, the byte order zip uses throughout: 0x1234 goes out as 34 12, and
// bits above the low 16 are dropped. make_zip writes every number through this and put32.
void put16(std::vector<uint8_t>& out, unsigned value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}
// The top byte is widened before its shift, because 0x80 or more shifted by 24 would not fit in an
// int.
uint32_t get32(const std::vector<uint8_t>& in, size_t at) {
    return static_cast<uint32_t>(in[at] | in[at + 1] << 8 | in[at + 2] << 16) | static_cast<uint32_t>(in[at + 3]) << 24;
}

// The fields a local header and a directory entry share: flags, method,
// time, date, CRC, packed and unpacked size, name length, extra length.
void put_shared(std::vector<uint8_t>& out, unsigned method, uint32_t crc, size_t packed, const zip_entry& entry) {
    // No flag bits: sizes and CRC are known before the header is written, so no data descriptor
    // has to follow the data.
    put16(out, 0);
    put16(out, method);
    put16(out, 0);
    // An MS-DOS date, day in bits 0-4 and month in bits 5-8: 0x21 is 1 January 1980, where zero
    // would give month 0 and day 0.
    put16(out, 0x21);
    put32(out, crc);
    put32(out, static_cast<uint32_t>(packed));
    put32(out, static_cast<uint32_t>(entry.data.size()));
    put16(out, static_cast<unsigned>(entry.name.size()));
    put16(out, 0);
}

// The sign and size of window_bits choose the wrapper: negative gives bare deflate data, 16 added
// gives a gzip header and trailer.
std::vector<uint8_t> deflate_with(const std::vector<uint8_t>& data, int window_bits) {
    z_stream stream = {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    // Sized for the worst case, so a single deflate call with Z_FINISH can complete; any result
    // but Z_STREAM_END throws.
    std::vector<uint8_t> out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) throw std::runtime_error("deflate");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

}  // namespace

std::vector<uint8_t> make_zip(const std::vector<zip_entry>& entries) {
    std::vector<uint8_t> zip, directory;
    for (const zip_entry& entry : entries) {
        // Bare deflate data, because the zip headers carry the CRC and sizes themselves. A stored
        // entry is copied as it is, so its packed and unpacked sizes agree.
        std::vector<uint8_t> packed = entry.deflated ? deflate_with(entry.data, -MAX_WBITS) : entry.data;
        // Taken over the unpacked bytes whichever method is used, as zip requires.
        uint32_t crc = static_cast<uint32_t>(crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
        // Must be read before the local header is appended: the directory entry points at the
        // header's first byte, which is 0 for the first entry.
        uint32_t offset = static_cast<uint32_t>(zip.size());
        unsigned method = entry.deflated ? 8 : 0;
        // Local header: signature, version, then the fields it shares with
        // the directory, then the name.
        put32(zip, 0x04034b50);
        put16(zip, 20);
        put_shared(zip, method, crc, packed.size(), entry);
        zip.insert(zip.end(), entry.name.begin(), entry.name.end());
        zip.insert(zip.end(), packed.begin(), packed.end());
        // Central directory entry: the same and where the local header is.
        // Then comment length, disk, internal and external attributes.
        put32(directory, 0x02014b50);
        put16(directory, 20);
        // A directory entry has two version fields, made by and needed to extract; the local
        // header has only the second.
        put16(directory, 20);
        put_shared(directory, method, crc, packed.size(), entry);
        for (int zero = 0; zero < 3; ++zero) put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory.insert(directory.end(), entry.name.begin(), entry.name.end());
    }
    uint32_t directory_offset = static_cast<uint32_t>(zip.size());
    zip.insert(zip.end(), directory.begin(), directory.end());
    put32(zip, 0x06054b50);
    put16(zip, 0);
    put16(zip, 0);
    // Entries on this disk, then entries in total: equal, since the archive is a single part.
    put16(zip, static_cast<unsigned>(entries.size()));
    put16(zip, static_cast<unsigned>(entries.size()));
    put32(zip, static_cast<uint32_t>(directory.size()));
    put32(zip, directory_offset);
    // An empty archive comment keeps the end record at 22 bytes, which zip_central_entry relies
    // on.
    put16(zip, 0);
    return zip;
}

std::vector<uint8_t> make_gzip(const std::vector<uint8_t>& data) { return deflate_with(data, 16 + MAX_WBITS); }

// Finds the directory offset 6 bytes before the end (4 for itself, 2 for the comment length), then
// steps over index entries. Each takes 46 fixed bytes plus name, extra and comment: after
// "notes.txt" the next entry is 55 bytes on. The index is not checked against the entry count.
size_t zip_central_entry(const std::vector<uint8_t>& zip, size_t index) {
    size_t at = get32(zip, zip.size() - 6);
    for (size_t i = 0; i < index; ++i)
        at += 46 + (zip[at + 28] | zip[at + 29] << 8) + (zip[at + 30] | zip[at + 31] << 8) +
              (zip[at + 32] | zip[at + 33] << 8);
    return at;
}
