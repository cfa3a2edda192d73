// Cartridges kept in archives, unpacked through zlib: from a zip the first
// member named *.gb or *.gbc (stored or deflated), from a gzip file the whole
// stream (every member of it, as gzip itself reads them, and the zeros that
// may pad it).  What comes out is limited to ROM_MAX_IMAGE_SIZE, so an
// archive cannot make the program
// allocate without bound, and every refusal says why.
//
// A zip is found from its end: the end-of-central-directory record in the
// last 64 KiB, the central directory it points to, then the member's local
// header and its data, each read where it lies, never the whole file.
#include "memory/rom_archive.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr size_t CHUNK = 64u << 10;
constexpr uint32_t EOCD_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCAL_SIGNATURE = 0x04034b50;
constexpr size_t EOCD_SIZE = 22;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t ZIP_COMMENT_MAX = 0xFFFF;
constexpr size_t CENTRAL_DIRECTORY_MAX = 16u << 20;
constexpr uint16_t METHOD_STORED = 0;
constexpr uint16_t METHOD_DEFLATED = 8;
constexpr uint16_t FLAG_ENCRYPTED = 1;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t le32(const uint8_t* p) { return static_cast<uint32_t>(le16(p)) | static_cast<uint32_t>(le16(p + 2)) << 16; }

bool ends_with_nocase(const std::string& text, const char* suffix) {
    size_t length = std::strlen(suffix);
    return text.size() >= length && strncasecmp(text.c_str() + text.size() - length, suffix, length) == 0;
}

// Exactly size bytes at offset, or false.
bool read_at(int fd, uint64_t offset, uint8_t* out, size_t size) {
    while (size > 0) {
        ssize_t got = pread(fd, out, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Feeds the stream the bytes at [offset, offset + length) (to the end of
// the file with length 0) and inflates them into image, at most
// ROM_MAX_IMAGE_SIZE bytes.
// window_bits chooses the format: raw deflate for a zip member, gzip for a
// gzip file, whose members are read one after the other.
const char* inflate_from(int fd, uint64_t offset, uint64_t length, int window_bits, std::vector<uint8_t>& image) {
    z_stream stream = {};
    if (inflateInit2(&stream, window_bits) != Z_OK) return "zlib could not be started";
    static uint8_t input[CHUNK], output[CHUNK];
    const char* reason = nullptr;
    bool to_end = length == 0;
    bool ended = false;  // the last stream (member) has ended
    bool padded = false;  // zeros followed the last member
    while (!reason) {
        if (stream.avail_in == 0) {
            size_t want = to_end || length > CHUNK ? CHUNK : static_cast<size_t>(length);
            ssize_t got = want ? pread(fd, input, want, static_cast<off_t>(offset)) : 0;
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                reason = std::strerror(errno);
                break;
            }
            if (got == 0) {
                if (!ended) reason = "the archive is cut short";
                break;
            }
            offset += static_cast<uint64_t>(got);
            if (!to_end) length -= static_cast<uint64_t>(got);
            stream.next_in = input;
            stream.avail_in = static_cast<uInt>(got);
        }
        if (ended && window_bits > 0) {
            // Zeros after the last member pad the file to a block's size
            // (tapes, some archivers), which gzip(1) passes over: so is it
            // here, to the end of the file.  Anything else after them is
            // refused.
            while (stream.avail_in > 0 && stream.next_in[0] == 0) {
                ++stream.next_in;
                --stream.avail_in;
                padded = true;
            }
            if (stream.avail_in == 0) continue;
            if (padded) {
                reason = "there is more data after the padding at the end of the compressed stream";
                break;
            }
        }
        if (ended) {
            // More after the end of a gzip member: the next member.
            if (window_bits < 0 || inflateReset(&stream) != Z_OK) {
                reason = "there is more data after the end of the compressed stream";
                break;
            }
            ended = false;
        }
        stream.next_out = output;
        stream.avail_out = sizeof output;
        int result = inflate(&stream, Z_NO_FLUSH);
        size_t produced = sizeof output - stream.avail_out;
        if (image.size() + produced > ROM_MAX_IMAGE_SIZE) {
            reason = "it unpacks to more than 8 MiB";
            break;
        }
        image.insert(image.end(), output, output + produced);
        if (result == Z_STREAM_END) ended = true;
        else if (result == Z_NEED_DICT || result == Z_DATA_ERROR) reason = "the compressed data are damaged";
        else if (result == Z_MEM_ERROR) reason = std::strerror(ENOMEM);
        else if (result == Z_BUF_ERROR && stream.avail_in != 0) reason = "the compressed data are damaged";
    }
    inflateEnd(&stream);
    return reason;
}

// The zip member to run: its name, where its data start, how it is stored.
struct zip_member {
    std::string name;
    uint16_t flags = 0, method = 0;
    uint32_t crc = 0, packed_size = 0, size = 0, local_offset = 0;
};

const char* find_end_record(int fd, uint64_t file_size, uint8_t* record) {
    size_t tail = static_cast<size_t>(file_size < EOCD_SIZE + ZIP_COMMENT_MAX ? file_size : EOCD_SIZE + ZIP_COMMENT_MAX);
    std::vector<uint8_t> bytes(tail);
    if (tail < EOCD_SIZE || !read_at(fd, file_size - tail, bytes.data(), tail)) return "not a zip archive";
    for (size_t at = tail - EOCD_SIZE + 1; at-- > 0;)
        if (le32(&bytes[at]) == EOCD_SIGNATURE) {
            std::memcpy(record, &bytes[at], EOCD_SIZE);
            return nullptr;
        }
    return "not a zip archive";
}

const char* find_member(int fd, uint64_t file_size, zip_member& member) {
    uint8_t end[EOCD_SIZE];
    if (const char* reason = find_end_record(fd, file_size, end)) return reason;
    uint32_t directory_size = le32(end + 12), directory_offset = le32(end + 16);
    if (directory_offset == 0xFFFFFFFFu || le16(end + 10) == 0xFFFF)
        return "a zip archive in the 64-bit format, which velkarn does not read";
    if (directory_size > CENTRAL_DIRECTORY_MAX || static_cast<uint64_t>(directory_offset) + directory_size > file_size)
        return "the zip archive's directory is damaged";
    std::vector<uint8_t> directory(directory_size);
    if (!read_at(fd, directory_offset, directory.data(), directory.size())) return "the archive is cut short";
    for (size_t at = 0; at + CENTRAL_SIZE <= directory.size();) {
        const uint8_t* entry = &directory[at];
        if (le32(entry) != CENTRAL_SIGNATURE) return "the zip archive's directory is damaged";
        size_t name_length = le16(entry + 28);
        size_t next = at + CENTRAL_SIZE + name_length + le16(entry + 30) + le16(entry + 32);
        if (at + CENTRAL_SIZE + name_length > directory.size()) return "the zip archive's directory is damaged";
        std::string name(reinterpret_cast<const char*>(entry + CENTRAL_SIZE), name_length);
        if (ends_with_nocase(name, ".gb") || ends_with_nocase(name, ".gbc")) {
            member.name = name;
            member.flags = le16(entry + 8);
            member.method = le16(entry + 10);
            member.crc = le32(entry + 16);
            member.packed_size = le32(entry + 20);
            member.size = le32(entry + 24);
            member.local_offset = le32(entry + 42);
            return nullptr;
        }
        at = next;
    }
    return "it holds no .gb or .gbc file";
}

std::string unpack_zip(int fd, uint64_t file_size, std::vector<uint8_t>& image) {
    zip_member member;
    if (const char* reason = find_member(fd, file_size, member)) return reason;
    std::string named = "'" + rom_archive_printable(member.name) + "' in the archive ";
    if (member.flags & FLAG_ENCRYPTED) return named + "is encrypted";
    if (member.method != METHOD_STORED && member.method != METHOD_DEFLATED)
        return named + "is compressed with method " + std::to_string(member.method) + ", which velkarn does not read";
    if (member.size > ROM_MAX_IMAGE_SIZE) return named + "unpacks to more than 8 MiB";
    uint8_t local[LOCAL_SIZE];
    if (!read_at(fd, member.local_offset, local, sizeof local) || le32(local) != LOCAL_SIGNATURE)
        return "the zip archive is damaged";
    uint64_t data = static_cast<uint64_t>(member.local_offset) + LOCAL_SIZE + le16(local + 26) + le16(local + 28);
    if (data + member.packed_size > file_size) return "the archive is cut short";
    if (member.method == METHOD_STORED) {
        if (member.packed_size != member.size) return "the zip archive is damaged";
        image.resize(member.size);
        if (!read_at(fd, data, image.data(), image.size())) return "the archive is cut short";
    } else if (member.packed_size == 0) {
        return "the zip archive is damaged";
    } else if (const char* reason = inflate_from(fd, data, member.packed_size, -MAX_WBITS, image)) {
        return reason;
    }
    if (image.size() != member.size || crc32(0, image.data(), static_cast<uInt>(image.size())) != member.crc)
        return named + "does not match its size and checksum: the archive is damaged";
    return "";
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 character at text[at] (lead byte
// 0x80 or more), or 0 when it is none: a stray continuation byte, a lead
// byte never used, a sequence cut short, overlong or past U+10FFFF.
size_t utf8_length(const std::string& text, size_t at) {
    unsigned char lead = static_cast<unsigned char>(text[at]);
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    unsigned char second = static_cast<unsigned char>(text[at + 1]);
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    if (second < low || second > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80) return 0;
    return length;
}

}  // namespace

// A member's name is the archive maker's to choose.  Kept as they are: the
// printable ASCII characters and well-formed UTF-8 characters other than
// the C1 controls (U+0080-U+009F, U+009B being a terminal's start of a
// command); every other byte, the C0 controls and DEL among them, as \xHH.
std::string rom_archive_printable(const std::string& name) {
    std::string out;
    for (size_t i = 0; i < name.size();) {
        unsigned char byte = static_cast<unsigned char>(name[i]);
        size_t length = byte >= 0x20 && byte < 0x7F ? 1 : byte >= 0x80 ? utf8_length(name, i) : 0;
        bool c1 = length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0;
        if (length && !c1) {
            out.append(name, i, length);
            i += length;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        out += escaped;
        ++i;
    }
    return out;
}

rom_archive_kind rom_archive_kind_of(const std::string& path) {
    if (ends_with_nocase(path, ".zip")) return ROM_ARCHIVE_ZIP;
    if (ends_with_nocase(path, ".gz")) return ROM_ARCHIVE_GZIP;
    return ROM_ARCHIVE_NONE;
}

bool rom_archive_unpack(int fd, uint64_t file_size, rom_archive_kind kind, std::vector<uint8_t>& image,
                        std::string& reason) {
    image.clear();
    reason.clear();
    if (file_size == 0) {
        reason = "empty file";
    } else if (kind == ROM_ARCHIVE_ZIP) {
        reason = unpack_zip(fd, file_size, image);
    } else {
        uint8_t magic[2] = {};
        if (!read_at(fd, 0, magic, sizeof magic) || magic[0] != 0x1F || magic[1] != 0x8B) reason = "not a gzip file";
        else if (const char* failure = inflate_from(fd, 0, 0, 16 + MAX_WBITS, image)) reason = failure;
    }
    if (reason.empty() && image.empty()) reason = "the cartridge in the archive is empty";
    if (!reason.empty()) image.clear();
    return reason.empty();
}
